# Turns the "RESULT key value" lines of bench_run into the tables of
# bench/RESULTS.md, each figure next to its goal.
$1 == "RESULT" { v[$2] = $3; for (i = 4; i <= NF; ++i) v[$2] = v[$2] " " $i }
function has(k) { return (k in v) }
function num(k, d) { return has(k) ? sprintf("%.*f", d, v[k]) : "not measured" }
function verdict(k, limit, below) {
  if (!has(k) || v[k] == "nan" || v[k] == "-nan") return ""
  return ((below && v[k] + 0 < limit) || (!below && v[k] + 0 <= limit)) ? "met" : "**missed**"
}
END {
  print "## 1. Idle cost (CPU time / wall time on the main screen, " (has("idle.seconds") ? v["idle.seconds"] : "?") " s)"
  print ""
  print "| program | share of one core | goal | |"
  print "|---|---|---|---|"
  print "| vantrel | " num("idle.vantrel.percent", 3) " % | < 0.2 % | " verdict("idle.vantrel.percent", 0.2, 1) " |"
  print "| ts940ctl | " num("idle.ts940ctl.percent", 3) " % (" num("idle.ts940ctl.polls_per_s", 1) " polls/s) | < 0.2 % | " verdict("idle.ts940ctl.percent", 0.2, 1) " |"
  print ""
  print "## 2. Key to wire (" (has("keywire.presses") ? v["keywire.presses"] : "?") " presses of cursor right, from idle)"
  print ""
  print "| program | first command | median | 99th percentile | max | goal (p99) | |"
  print "|---|---|---|---|---|---|---|"
  print "| vantrel | \"ru;\" | " num("keywire.vantrel.median_ms", 3) " ms | " num("keywire.vantrel.p99_ms", 3) " ms | " num("keywire.vantrel.max_ms", 3) " ms | < 2 ms | " verdict("keywire.vantrel.p99_ms", 2, 1) " |"
  print "| ts940ctl | \"FA...;\" | " num("keywire.ts940ctl.median_ms", 3) " ms | " num("keywire.ts940ctl.p99_ms", 3) " ms | " num("keywire.ts940ctl.max_ms", 3) " ms | < 2 ms | " verdict("keywire.ts940ctl.p99_ms", 2, 1) " |"
  if (has("remote.presses")) {
    print ""
    print "Through ser2net on 127.0.0.1, beside the line's own pseudo-terminal (" v["remote.presses"] " presses each, one run; ser2net serves that pseudo-terminal, where the bytes are timed):"
    print ""
    print "| program | --device | median | 99th percentile | max |"
    print "|---|---|---|---|---|"
    split("vantrel ts940ctl", programs, " ")
    split("pty raw rfc2217", ways, " ")
    names["pty"] = "the pseudo-terminal"; names["raw"] = "socket:// (raw TCP)"; names["rfc2217"] = "rfc2217://"
    for (i = 1; i <= 2; ++i) for (j = 1; j <= 3; ++j) {
      k = "remote." programs[i] "." ways[j]
      print "| " programs[i] " | " names[ways[j]] " | " num(k ".median_ms", 3) " ms | " num(k ".p99_ms", 3) " ms | " num(k ".max_ms", 3) " ms |"
    }
  }
  print ""
  print "## 3. Wire efficiency (wall time / (line time of the bytes + 5 ms answer latency per answer))"
  print ""
  print "| exchange | wall | line + latency | ratio | goal | |"
  print "|---|---|---|---|---|---|"
  print "| vantrel first start, " num("wire.memories.reads", 0) " memory halves | " num("wire.memories.wall_ms", 1) " ms | " num("wire.memories.line_ms", 1) " ms | " num("wire.memories.ratio", 4) " | <= 1.05 | " verdict("wire.memories.ratio", 1.05, 0) " |"
  print "| vantrel StatusUpdate cycle (median; worst " num("wire.status.ratio_worst", 4) ") | " num("wire.status.wall_ms", 1) " ms | " num("wire.status.line_ms", 1) " ms | " num("wire.status.ratio", 4) " | <= 1.05 | " verdict("wire.status.ratio", 1.05, 0) " |"
  print "| peer: `rigctl -m 2002`, " num("rigctl.exchanges", 0) " of " num("rigctl.channels", 0) " channels (memory exchanges only) | " num("rigctl.wall_ms", 1) " ms | " num("rigctl.line_ms", 1) " ms | " num("rigctl.ratio", 4) " | (peer) | |"
  if (has("rigctl.open_ms_per_run"))
    print "\nrigctl: every run first spends " num("rigctl.open_ms_per_run", 0) " ms opening the rig (ID;, FA;, IF;, FB; ...); " num("rigctl.aborted_runs", 0) " of the runs aborted after the memory read (hamlib 4.5.4 TS-440S get_channel), so each channel is its own run."
  print ""
  print "## 4. ts940ctl display latency (frequency change in the simulator -> new read-out on screen, " (has("display.changes") ? v["display.changes"] : "?") " changes)"
  print ""
  print "| median | worst | poll period (median) | line time of one 50-character reply |"
  print "|---|---|---|---|"
  print "| " num("display.median_ms", 1) " ms | " num("display.worst_ms", 1) " ms | " num("display.poll_period_ms", 1) " ms | " num("display.reply_line_ms", 1) " ms |"
  print ""
  print "## 5. Memory (peak resident size after " (has("memory.seconds") ? v["memory.seconds"] : "?") " s with the knob moving)"
  print ""
  print "| program | peak resident | growth of resident size during the run | goal | |"
  print "|---|---|---|---|---|"
  print "| vantrel | " num("memory.vantrel.peak_kib", 0) " KiB | " num("memory.vantrel.growth_kib", 0) " KiB | < 8 MiB | " verdict("memory.vantrel.peak_kib", 8192, 1) " |"
  print "| ts940ctl | " num("memory.ts940ctl.peak_kib", 0) " KiB | " num("memory.ts940ctl.growth_kib", 0) " KiB | < 8 MiB | " verdict("memory.ts940ctl.peak_kib", 8192, 1) " |"
  print ""
  print "## 6. Flood (random bytes at full pseudo-terminal speed on the serial device for " (has("flood.seconds") ? v["flood.seconds"] : "?") " s)"
  print ""
  print "| program | flooded | resident before | resident after | peak resident | CPU after the flood, until idle | quit key during a flood |"
  print "|---|---|---|---|---|---|---|"
  split("vantrel ts940ctl", progs, " ")
  for (i = 1; i <= 2; ++i) {
    p = progs[i]
    quit = has("flood." p ".quit_ms") ? (v["flood." p ".quit_ms"] + 0 < 0 ? "did not quit in 10 s" : num("flood." p ".quit_ms", 0) " ms") : "not measured"
    print "| " p " | " num("flood." p ".mib", 0) " MiB | " num("flood." p ".rss_before_kib", 0) " KiB | " num("flood." p ".rss_after_kib", 0) " KiB | " num("flood." p ".peak_kib", 0) " KiB | " num("flood." p ".cpu_after_ms", 1) " ms in " num("flood." p ".after_s", 0) " s | " quit " |"
  }
  if (has("server.queries")) {
    print ""
    print "## 7. Network server (\"f\" answered " v["server.queries"] " times one after the other, then one client asking \"f\", \"m\", \"t\" every 100 ms for " v["server.idle_seconds"] " s)"
    print ""
    print "Ours answer from the radio model; Debian's rigctld 4.5.4 serves the same simulated transceiver (paced at 4800 baud, 5 ms answer latency) in the same run."
    print ""
    print "| server | median | 99th percentile | max | serial bytes per query | CPU, no client | CPU while polled | added by the client | serial bytes/s while polled | goal | |"
    print "|---|---|---|---|---|---|---|---|---|---|---|"
    split("vantrel rigctld2002 ts940ctl rigctld2011", servers, " ")
    names["vantrel"] = "vantrel --listen"; names["rigctld2002"] = "`rigctld -m 2002` (TS-440S)"
    names["ts940ctl"] = "ts940ctl --listen"; names["rigctld2011"] = "`rigctld -m 2011` (TS-940S)"
    for (i = 1; i <= 4; ++i) {
      k = "server." servers[i]
      ours = servers[i] !~ /^rigctld/
      added = (has(k ".idle_percent") && has(k ".unpolled_percent")) ? v[k ".idle_percent"] - v[k ".unpolled_percent"] : ""
      v[k ".added_percent"] = added
      if (added == "") delete v[k ".added_percent"]
      met = ""
      if (ours && has(k ".p99_ms")) met = (verdict(k ".p99_ms", 1, 0) == "met" && verdict(k ".bytes_per_query", 0, 0) == "met" && verdict(k ".added_percent", 0.3, 0) == "met") ? "met" : "**missed**"
      print "| " names[servers[i]] " | " num(k ".median_ms", 3) " ms | " num(k ".p99_ms", 3) " ms | " num(k ".max_ms", 3) " ms | " num(k ".bytes_per_query", 2) " | " num(k ".unpolled_percent", 3) " % | " num(k ".idle_percent", 3) " % | " num(k ".added_percent", 3) " % | " num(k ".polled_bytes_per_s", 1) " | " (ours ? "p99 <= 1 ms, 0 bytes, added <= 0.3 %" : "(peer)") " | " met " |"
    }
    print ""
    print "Serial bytes per query: what the server wrote to the transceiver during the timed queries, divided by their number; ts940ctl's own status polls (\"LK;HD;MS;IF;\", sent with or without clients) are not counted (the same for the bytes per second while polled). rigctld answers repeated queries from its own cache for a short time, so its queries cost bytes only when the cache has expired. CPU: the server process's CPU time over wall time (all threads), first for the same time with no client connected, then while the client polls; \"added by the client\" is the difference, what the goal of 0.3 % is about (ts940ctl polls the transceiver with or without clients)."
    if (has("server.vantrel.set_F_changing_p50_ms") || has("server.ts940ctl.set_F_changing_p50_ms")) {
      print ""
      print "### Set answer times on an idle link, p50 / p99 (each command 0.4 s after the last answer, back and forth between two values, then repeating the value the transceiver has)"
      print ""
      print "| set | vantrel changing | vantrel unchanged | `rigctld -m 2002` changing | unchanged | ts940ctl changing | ts940ctl unchanged | `rigctld -m 2011` changing | unchanged |"
      print "|---|---|---|---|---|---|---|---|---|"
      split("F M V T S J", sets, " ")
      for (j = 1; j <= 6; ++j) {
        line = "| " sets[j] " |"
        for (i = 1; i <= 4; ++i) {
          k = "server." servers[i] ".set_" sets[j]
          line = line " " num(k "_changing_p50_ms", 1) " / " num(k "_changing_p99_ms", 1) " ms | " num(k "_unchanged_p50_ms", 1) " / " num(k "_unchanged_p99_ms", 1) " ms |"
        }
        print line
      }
      print ""
      print "Sets not answered RPRT 0: vantrel " num("server.vantrel.set_failed", 0) ", rigctld -m 2002 " num("server.rigctld2002.set_failed", 0) ", ts940ctl " num("server.ts940ctl.set_failed", 0) ", rigctld -m 2011 " num("server.rigctld2011.set_failed", 0) ". Goal for ours: every set answered within 150 ms on an idle link (p99); J moves the offset in the transceiver's 10 Hz steps, one report each, so a change of 100 Hz takes ten of them."
    }
  }
  if (has("keyflood.presses")) {
    print ""
    print "## 8. Keys beside network clients (" v["keyflood.presses"] " presses with the server on, idle and while " v["keyflood.clients"] " clients send frequency sets back to back)"
    print ""
    print "| program | key, first command | clients | median | 99th percentile | max | goal (p99) | |"
    print "|---|---|---|---|---|---|---|---|"
    split("vantrel ts940ctl", programs, " ")
    for (i = 1; i <= 2; ++i) {
      p = programs[i]
      key = p == "vantrel" ? "cursor right, \"ru;\"" : "V, \"FN...;\""
      idle = "keyflood." p ".idle"
      flood = "keyflood." p ".flood"
      # vantrel: within 20 ms of its idle figure; ts940ctl: within one poll pass (about 130 ms).
      limit = p == "vantrel" ? (has(idle ".p99_ms") ? v[idle ".p99_ms"] + 20 : 20) : 130
      goal = p == "vantrel" ? "<= idle + 20 ms" : "<= one poll pass (130 ms)"
      print "| " p " | " key " | none | " num(idle ".median_ms", 3) " ms | " num(idle ".p99_ms", 3) " ms | " num(idle ".max_ms", 3) " ms | | |"
      print "| " p " | " key " | " v["keyflood.clients"] " | " num(flood ".median_ms", 3) " ms | " num(flood ".p99_ms", 3) " ms | " num(flood ".max_ms", 3) " ms | " goal " | " verdict(flood ".p99_ms", limit, 0) " |"
    }
    # What ts940ctl's operator sees: the VFO line of the status display naming the VFO that V selected.
    idle = "keyflood.ts940ctl.shown_idle"
    flood = "keyflood.ts940ctl.shown_flood"
    if (has(flood ".p99_ms")) {
      limit = (has(idle ".p99_ms") ? v[idle ".p99_ms"] : 0) + 130
      print "| ts940ctl | V, its VFO shown | none | " num(idle ".median_ms", 0) " ms | " num(idle ".p99_ms", 0) " ms | " num(idle ".max_ms", 0) " ms | | |"
      print "| ts940ctl | V, its VFO shown | " v["keyflood.clients"] " | " num(flood ".median_ms", 0) " ms | " num(flood ".p99_ms", 0) " ms | " num(flood ".max_ms", 0) " ms (" num(flood ".missed", 0) " of " v["keyflood.presses"] " not shown in 5 s) | <= idle + one poll pass (130 ms) | " verdict(flood ".p99_ms", limit, 0) " |"
    }
    # The clients are still served: the answers to the timed client's sets while the presses ran.
    for (i = 1; i <= 2; ++i) {
      p = programs[i]
      k = "keyflood." p ".set_answer"
      if (!has(k ".p99_ms")) continue
      print "| " p " | a client's \"F\", its answer | " v["keyflood.clients"] " | " num(k ".median_ms", 0) " ms | " num(k ".p99_ms", 0) " ms | " num(k ".max_ms", 0) " ms (" num(k ".count", 0) " sets, " num(k ".not_ok", 0) " not RPRT 0) | < 3 s (the server's limit) | " verdict(k ".p99_ms", 3000, 1) " |"
    }
    print ""
    print "Each client is Debian's rigctl reading \"F currVFO 14195000\" and \"F currVFO 14196000\" in turn (the server is in Hamlib's VFO mode) from a pipe, so it sends the next set as soon as the last is answered; one of them is bench_run's own client, which sends the same sets on a socket in the same way and times each answer. The pause after each press varies by up to 300 ms, so that the presses fall at every point of the programs' work. A key is timed from its write to the first chunk on the simulated line that holds its command."
  }
  if (has("memcsv.save.ratio") || has("memcsv.load.ratio")) {
    print ""
    print "## 9. ts940ctl memory backup as CHIRP CSV (`--save-memory`, `--load-memory` of 40 channels)"
    print ""
    print "Wall time from the first command byte to the last answer byte, beside the line time of the bytes exchanged plus the 5 ms answer latency per answer (as in section 3)."
    print ""
    print "| run | answers | bytes | wall | line + latency | ratio | goal | | from start to exit | at F9 by hand (estimate) |"
    print "|---|---|---|---|---|---|---|---|---|---|"
    split("save load", runs, " ")
    names["save"] = "save: 40 reads \"MR0bcc;\""; names["load"] = "load: 40 writes \"MW...\" each read back"
    hand["save"] = "about 10 min (F1, F3/F5 to each channel, read and note it)"
    hand["load"] = "about 10 min (F9, N, bank, channel, frequency, Enter, mode: some 15 s each)"
    for (i = 1; i <= 2; ++i) {
      k = "memcsv." runs[i]
      print "| " names[runs[i]] " | " num(k ".answers", 0) " | " num(k ".bytes", 0) " | " num(k ".wall_ms", 1) " ms | " num(k ".line_ms", 1) " ms | " num(k ".ratio", 4) " | <= 1.05 | " verdict(k ".ratio", 1.05, 0) " | " num(k ".process_ms", 1) " ms | " hand[runs[i]] " |"
    }
    print ""
    print "The ratio comes out just below 1 because each command's closing carriage return is still on the line while the simulated set's 5 ms answer latency runs (it answers at the \";\"); no time is lost between one exchange and the next. The hand figures are estimates, not measurements: 40 channels at some 15 s each at F9 (about a dozen keys and the prompts read), and as long again to step through the channels and write them down; neither checks what the transceiver stored."
  }
  if (has("trace.presses")) {
    print ""
    print "## 10. Cost of the protocol trace (--trace FILE): " v["trace.presses"] " presses of cursor right and \"f\" answered " v["trace.queries"] " times, each without and with the trace"
    print ""
    print "Both runs of a program with --listen, in the same conditions. The trace keeps its lines in memory and writes them with one write(2) when the program is about to sleep; nothing waits for the disk."
    print ""
    print "| program | trace | key to wire: median | 99th percentile | max | \"f\": median | 99th percentile | max | trace file after the run |"
    print "|---|---|---|---|---|---|---|---|---|"
    split("vantrel ts940ctl", tprogs, " ")
    split("off on", tways, " ")
    for (i = 1; i <= 2; ++i) for (j = 1; j <= 2; ++j) {
      k = "trace." tprogs[i] "." tways[j]; q = "server.trace_" tprogs[i] "_" tways[j]
      file = tways[j] == "on" ? num("trace." tprogs[i] ".file_kib", 0) " KiB" : ""
      print "| " tprogs[i] " | " tways[j] " | " num(k ".median_ms", 3) " ms | " num(k ".p99_ms", 3) " ms | " num(k ".max_ms", 3) " ms | " num(q ".median_ms", 3) " ms | " num(q ".p99_ms", 3) " ms | " num(q ".max_ms", 3) " ms | " file " |"
    }
  }
}
