// JavaScript the game's wasm links against (emcc --js-library).
mergeInto(LibraryManager.library, {
  // What emscripten's own SDL2 port adds at link time, for the SDL2 built from Debian's source: SDL's
  // audio asks the browser to resume its AudioContext on the first touch, click or key.
  nb_web_link_audio_helpers__deps: ['$autoResumeAudioContext', '$dynCall'],
  nb_web_link_audio_helpers: function () {},
});
