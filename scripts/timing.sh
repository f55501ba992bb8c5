# shellcheck shell=bash
# Sourced by scripts/test.sh and .ci/run: a heading per section with the time so far, and at the end
# (however the run ends) one line with the wall minutes of each section and of all, and the run's CPU time.
#   nb_section NAME ...   starts a section (the previous one ends)
#   nb_sections_total LABEL  prints the totals line (installed as the EXIT trap by nb_sections_begin)

nb_section_names=()
nb_section_secs=()
nb_section_current=""
nb_section_start=$SECONDS

nb_section() {
  nb_section_end
  nb_section_current=$1
  nb_section_start=$SECONDS
  echo "== $1 == ($((SECONDS / 60)) min $((SECONDS % 60)) s so far)"
}

nb_section_end() {
  [ -n "$nb_section_current" ] || return 0
  nb_section_names+=("$nb_section_current")
  nb_section_secs+=($((SECONDS - nb_section_start)))
  nb_section_current=""
}

nb_minutes() { awk -v s="$1" 'BEGIN { printf "%.1f", s / 60 }'; }

nb_sections_total() {  # LABEL
  local status=$? i line="" times_file cpu
  nb_section_end
  for i in "${!nb_section_names[@]}"; do
    line+="${nb_section_names[$i]} $(nb_minutes "${nb_section_secs[$i]}") min, "
  done
  # CPU time of this shell and everything it waited for (user + system), from bash's `times`, written
  # to a file so that it is this shell's and not a subshell's.
  times_file=$(mktemp)
  times >"$times_file"
  cpu=$(tr -s ' \n' '  ' <"$times_file" | awk '{
    t = 0
    for (i = 1; i <= NF; i++) { split($i, p, "m"); sub("s", "", p[2]); t += p[1] * 60 + p[2] }
    printf "%.1f", t / 60 }')
  rm -f "$times_file"
  echo "$1 totals, wall: ${line}all $(nb_minutes "$SECONDS") min on $(nproc) cores; CPU (user + system)" \
    "$cpu min; $([ $status -eq 0 ] && echo passed || echo "FAILED (exit $status)")"
  return $status
}

nb_sections_begin() {  # LABEL
  # shellcheck disable=SC2064
  trap "nb_sections_total '$1'" EXIT
}
