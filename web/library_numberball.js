// JavaScript the game's wasm links against (emcc --js-library).
mergeInto(LibraryManager.library, {
  // What emscripten's own SDL2 port adds at link time, for the SDL2 built from Debian's source: SDL's
  // audio asks the browser to resume its AudioContext on the first touch, click or key.
  nb_web_link_audio_helpers__deps: ['$autoResumeAudioContext', '$dynCall'],
  nb_web_link_audio_helpers: function () {},

  // The pixel ratio SDL sizes the canvas by: the page's (web/shell.html), capped and lowered while frames
  // are slow, so a weak GPU draws fewer pixels instead of fewer frames.
  emscripten_get_device_pixel_ratio__sig: 'd',
  emscripten_get_device_pixel_ratio: function () {
    var device = window.devicePixelRatio || 1.0;
    return window.nbPixelRatio ? window.nbPixelRatio(device) : device;
  },
});
