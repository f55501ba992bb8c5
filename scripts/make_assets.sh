#!/usr/bin/env bash
# Makes the game's sound effects (synthesised with sox) and interface sprites (drawn by
# tools/make_sprites.py) under content/. Every run gives the same files; they are committed, so a
# build needs neither sox nor Python. Usage: scripts/make_assets.sh [sounds|sprites]
set -euo pipefail
cd "$(dirname "$0")/.."
what=${1:-all}

make_sounds() {
  command -v sox >/dev/null || { echo "make_assets: sox is needed (scripts/deps.sh installs it)" >&2; exit 1; }
  local out=content/sounds tmp
  tmp=$(mktemp -d)
  trap 'rm -rf "$tmp"' RETURN
  mkdir -p "$out"
  # -R: repeatable noise, so the files do not change between runs. Filters get headroom (gain -6)
  # so nothing clips before the final normalisation. Work files are 32-bit float; the results are
  # mono 16-bit 44.1 kHz.
  local S=(sox -R -n -r 44100 -c 1 -e floating-point -b 32)
  finish() { sox -R "$1" -e signed-integer -b 16 "$2" norm -3; }  # peak at -3 dBFS

  # merge: a bright blip that rises, with an octave above for sparkle.
  "${S[@]}" "$tmp/m1.wav" synth 0.20 sine 520:1560 fade q 0.004 0.20 0.09
  "${S[@]}" "$tmp/m2.wav" synth 0.20 sine 1040:3120 fade q 0.004 0.20 0.12 vol 0.35
  sox -R -m "$tmp/m1.wav" "$tmp/m2.wav" "$tmp/merge.wav"
  finish "$tmp/merge.wav" "$out/merge.wav"

  # knock: a short low thud, a falling sine under a little filtered noise.
  "${S[@]}" "$tmp/k1.wav" synth 0.14 sine 150:45 fade q 0.002 0.14 0.11
  "${S[@]}" "$tmp/k2.wav" synth 0.05 brownnoise gain -6 lowpass 900 fade q 0.001 0.05 0.045 vol 0.6
  sox -R -m "$tmp/k1.wav" "$tmp/k2.wav" "$tmp/knock.wav"
  finish "$tmp/knock.wav" "$out/knock.wav"

  # obstacle_hit: a buzzing saw that sweeps down.
  "${S[@]}" "$tmp/obstacle.wav" synth 0.32 sawtooth 420:110 gain -6 lowpass 2600 tremolo 38 60 fade q 0.004 0.32 0.16
  finish "$tmp/obstacle.wav" "$out/obstacle_hit.wav"

  # fail: two notes falling a minor third, the second sagging flat.
  "${S[@]}" "$tmp/f1.wav" synth 0.26 triangle 392 fade q 0.01 0.26 0.06
  "${S[@]}" "$tmp/f2.wav" synth 0.55 triangle 330:300 tremolo 5 25 fade q 0.01 0.55 0.35
  sox -R "$tmp/f1.wav" "$tmp/f2.wav" "$tmp/fail.wav"
  finish "$tmp/fail.wav" "$out/fail.wav"

  # clear: a major arpeggio up to the octave, with a short room tail.
  local parts=() i=0
  for f in 523.25 659.25 783.99 1046.5; do
    local len=0.09
    [ "$f" = 1046.5 ] && len=0.34
    "${S[@]}" "$tmp/c$i.wav" synth $len square $f gain -6 lowpass 3500 fade q 0.004 $len 0.05
    parts+=("$tmp/c$i.wav")
    i=$((i + 1))
  done
  sox -R "${parts[@]}" "$tmp/clear_dry.wav"
  sox -R "$tmp/clear_dry.wav" "$tmp/clear.wav" gain -6 reverb 35 50 60 pad 0 0.2
  finish "$tmp/clear.wav" "$out/clear.wav"

  # tap: a crisp click.
  "${S[@]}" "$tmp/tap.wav" synth 0.025 whitenoise gain -6 highpass 2500 fade q 0.0005 0.025 0.022
  finish "$tmp/tap.wav" "$out/tap.wav"

  # button: a soft, rounder click.
  "${S[@]}" "$tmp/button.wav" synth 0.06 sine 900:420 gain -6 lowpass 2500 fade q 0.002 0.06 0.05
  finish "$tmp/button.wav" "$out/button.wav"

  # coin: two quick bell notes and a shimmer.
  "${S[@]}" "$tmp/n1.wav" synth 0.07 square 987.77 gain -6 lowpass 5000 fade q 0.002 0.07 0.02
  "${S[@]}" "$tmp/n2.wav" synth 0.36 square 1318.5 gain -6 lowpass 5000 tremolo 18 30 fade q 0.002 0.36 0.3
  sox -R "$tmp/n1.wav" "$tmp/n2.wav" "$tmp/coin.wav"
  finish "$tmp/coin.wav" "$out/coin.wav"

  # music: a quiet 8-second loop under the effects. Soft triangle chords (C, A minor, F, G), a bass
  # note per chord and a light off-beat tick, all low-passed so the effects stay on top. Each piece is
  # exactly 2 s, so the loop joins without a click.
  local chords=("261.63 329.63 392.00" "220.00 261.63 329.63" "174.61 220.00 261.63" "196.00 246.94 293.66")
  local basses=(65.41 55.00 87.31 98.00) bars=() j=0
  for chord in "${chords[@]}"; do
    local notes=() k=0
    for f in $chord; do
      "${S[@]}" "$tmp/n$j$k.wav" synth 2.0 triangle $f fade q 0.08 2.0 0.6 vol 0.22
      notes+=("$tmp/n$j$k.wav")
      k=$((k + 1))
    done
    "${S[@]}" "$tmp/b$j.wav" synth 2.0 sine ${basses[$j]} fade q 0.02 2.0 0.9 vol 0.5
    "${S[@]}" "$tmp/t$j.wav" synth 0.03 whitenoise highpass 6000 fade q 0.001 0.03 0.025 vol 0.08 pad 0.25 0.22 \
      repeat 3
    sox -R "$tmp/t$j.wav" "$tmp/tp$j.wav" pad 0 0 trim 0 2.0
    sox -R -m "${notes[@]}" "$tmp/b$j.wav" "$tmp/tp$j.wav" "$tmp/bar$j.wav" lowpass 2200 trim 0 2.0
    bars+=("$tmp/bar$j.wav")
    j=$((j + 1))
  done
  sox -R "${bars[@]}" "$tmp/music.wav"
  # Peaks well below the effects: it is meant to be felt more than heard.
  sox -R "$tmp/music.wav" -e signed-integer -b 16 "$out/music.wav" norm -14
}

make_sprites() {
  python3 tools/make_sprites.py content/sprites
}

case "$what" in
  all) make_sounds; make_sprites ;;
  sounds) make_sounds ;;
  sprites) make_sprites ;;
  *) echo "usage: $0 [sounds|sprites]" >&2; exit 2 ;;
esac
