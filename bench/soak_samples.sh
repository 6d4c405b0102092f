# Shared by the soak scripts: `sample MINUTE` adds one line (peak and resident memory, open
# descriptors of $program_pid) to $out/samples.txt and shows it; it fails the run when the
# program is gone. `start_samples` writes the table's header and the first line.

sample() {
  local hwm rss fds
  hwm=$(awk '/^VmHWM:/ {print $2}' "/proc/$program_pid/status" 2>/dev/null)
  rss=$(awk '/^VmRSS:/ {print $2}' "/proc/$program_pid/status" 2>/dev/null)
  fds=$(ls "/proc/$program_pid/fd" 2>/dev/null | wc -l)
  [ -n "$hwm" ] || { fail "minute $1: the program is gone"; return 1; }
  echo "$1 $hwm $rss $fds" | tee -a "$out/samples.txt"
}

start_samples() {
  echo "minute VmHWM_kB VmRSS_kB open_fds" | tee "$out/samples.txt"
  started=$(date +%s)
  sample 0
}
