#!/usr/bin/awk -f
# Turns what bench/run collected in the directory `results` into one table. Plain POSIX awk.
# Variables: results (directory), screens and startup_screens (sizes, space-separated), rounds
# (of the redraw runs), idle (seconds).

function median(values, n,    i, j, v) {
    for (i = 2; i <= n; i++) {
        v = values[i]
        for (j = i - 1; j >= 1 && values[j] > v; j--)
            values[j + 1] = values[j]
        values[j + 1] = v
    }
    if (n == 0)
        return ""
    return n % 2 ? values[(n + 1) / 2] : (values[n / 2] + values[n / 2 + 1]) / 2
}

# Reads a Google Benchmark CSV into cell[prefix, row name, column name].
function read_csv(file, prefix,    line, n, i, fields, header, name) {
    while ((getline line < file) > 0) {
        gsub(/"/, "", line)
        n = split(line, fields, ",")
        if (fields[1] == "name") {
            for (i = 1; i <= n; i++)
                header[i] = fields[i]
            continue
        }
        name = fields[1]
        for (i = 2; i <= n; i++)
            cell[prefix, name, header[i]] = fields[i]
    }
    close(file)
}

# Reads the probe's key=value lines; keeps every value of every key in order.
function read_probe(file, prefix,    line, n, i, pair, count) {
    count = 0
    while ((getline line < file) > 0) {
        count++
        n = split(line, pair, " ")
        for (i = 1; i <= n; i++) {
            split(pair[i], kv, "=")
            probe[prefix, kv[1], count] = kv[2]
        }
    }
    close(file)
    return count
}

function probe_median(prefix, key, count,    i, values, n) {
    n = 0
    for (i = 1; i <= count; i++)
        if ((prefix, key, i) in probe)
            values[++n] = probe[prefix, key, i]
    return median(values, n)
}

function politely(prefix, count,    i, n) {
    n = 0
    for (i = 1; i <= count; i++)
        if (probe[prefix, "closed", i] == "politely")
            n++
    return n
}

function row(measure, value, baseline, ratio, goal, met, notes) {
    printf "| %-46s | %-15s | %-15s | %-6s | %-10s | %-4s | %s\n", measure, value, baseline,
        ratio, goal, met, notes
}

function yes(condition) {
    return condition ? "yes" : "NO"
}

# The median over the rounds of one figure of one benchmark.
function over_rounds(prefix, name, column,    r, values, n) {
    n = 0
    for (r = 1; r <= rounds; r++)
        if (cell[prefix "#" r, name, column] != "")
            values[++n] = cell[prefix "#" r, name, column]
    return median(values, n)
}

function redraw_rows(size_arg, label,    i, screen, side, wall, fill, name, step, own) {
    name = "BM_Redraw/size:" size_arg "/manual_time"
    for (i = 1; i <= screen_count; i++) {
        screen = screen_list[i]
        own = "backdrop " screen
        side = over_rounds(screen, name, "side")
        wall = over_rounds(screen, name, "real_time")
        fill = over_rounds(screen, "BM_FillWhite", "real_time")
        step = over_rounds(screen, "BM_RedrawStep/size:" size_arg, "real_time")
        if (wall == "")
            continue
        side_of[screen] = side
        row(sprintf("Redraw, %s, side %d", label, side),
            sprintf("%.0f us", wall), sprintf("fill %.0f us", fill), sprintf("%.1f", wall / fill),
            size_arg == 30 ? "< 1000 us" : "-", size_arg == 30 ? yes(wall < 1000) : "",
            sprintf("CPU program %.0f + X %.0f us; over backdrop %.0f us (X %.0f); step %.0f us; white repaint %.0f us",
                over_rounds(screen, name, "client_cpu_us"), over_rounds(screen, name, "server_cpu_us"),
                over_rounds(own, name, "real_time"), over_rounds(own, name, "server_cpu_us"), step,
                over_rounds(screen, "BM_FullRepaint", "real_time")))
    }
}

# Largest side against the one before it, round by round, so that both come from the same
# moment of the run.
function scaling_row(size_arg, label,    big, small, name, r, ratios, n, ratio) {
    if (screen_count < 2)
        return
    big = screen_list[screen_count]
    small = screen_list[screen_count - 1]
    name = "BM_Redraw/size:" size_arg "/manual_time"
    n = 0
    for (r = 1; r <= rounds; r++)
        if (cell[big "#" r, name, "real_time"] != "" && cell[small "#" r, name, "real_time"] != "")
            ratios[++n] = cell[big "#" r, name, "real_time"] / cell[small "#" r, name, "real_time"]
    if (n == 0)
        return
    ratio = median(ratios, n)
    row(sprintf("Redraw side %d / side %d, %s", side_of[big], side_of[small], label),
        sprintf("%.0f / %.0f us", over_rounds(big, name, "real_time"),
            over_rounds(small, name, "real_time")), "", sprintf("%.2f", ratio), "<= 1.3",
        yes(ratio <= 1.3),
        sprintf("median of %d rounds' ratios", n))
}

function startup_rows(screen,    s, m, runs_s, runs_m, first_s, first_m, rss_s, rss_m) {
    s = "s " screen
    m = "m " screen
    runs_s = read_probe(results "/startup-sparvel-" screen ".txt", s)
    runs_m = read_probe(results "/startup-minimal-" screen ".txt", m)
    first_s = probe_median(s, "first_paint_ms", runs_s)
    first_m = probe_median(m, "first_paint_ms", runs_m)
    if (first_s != "" && first_m != "")
        row(sprintf("Start-up to first paint, %s", screen), sprintf("%.0f ms", first_s),
            sprintf("minimal %.0f ms", first_m), sprintf("%.2f", first_s / first_m), "<= 1.2",
            yes(first_s / first_m <= 1.2),
            sprintf("median of %d runs each; closed politely: %d/%d and %d/%d", runs_s,
                politely(s, runs_s), runs_s, politely(m, runs_m), runs_m))
    rss_s = probe_median(s, "peak_rss_kb", runs_s)
    rss_m = probe_median(m, "peak_rss_kb", runs_m)
    if (rss_s != "" && rss_m != "")
        row(sprintf("Peak resident memory, %s", screen), sprintf("%.1f MB", rss_s / 1024),
            sprintf("minimal %.1f MB", rss_m / 1024), sprintf("%.2f", rss_s / rss_m), "<= 1.2",
            yes(rss_s / rss_m <= 1.2), "VmHWM 1 s after the first paint, median")
}

BEGIN {
    screen_count = split(screens, screen_list, " ")
    for (i = 1; i <= screen_count; i++)
        for (r = 1; r <= rounds; r++) {
            read_csv(results "/redraw-" screen_list[i] "-" r ".csv", screen_list[i] "#" r)
            read_csv(results "/redraw-backdrop-" screen_list[i] "-" r ".csv",
                "backdrop " screen_list[i] "#" r)
        }
    read_csv(results "/nudge.csv", "nudge")
    read_csv(results "/nudge-backdrop.csv", "nudge backdrop")
    idle_s = read_probe(results "/idle-sparvel.txt", "is")
    idle_m = read_probe(results "/idle-minimal.txt", "im")

    row("Measure", "Value", "Baseline", "Ratio", "Goal", "Met", "Notes")
    row("----------------------------------------------", "---------------", "---------------", "------",
        "----------", "----", "-----")
    redraw_rows(30, "default guide")
    redraw_rows(100, "size 100")
    scaling_row(30, "default guide")
    scaling_row(100, "size 100")

    startup_count = split(startup_screens, startup_list, " ")
    for (i = 1; i <= startup_count; i++)
        startup_rows(startup_list[i])

    split("Slow Medium Fast", speeds, " ")
    for (i = 0; i < 3; i++) {
        name = "BM_Nudge/speed:" i "/iterations:1/manual_time"
        rate = cell["nudge", name, "px_per_s"]
        nominal = cell["nudge", name, "nominal_px_per_s"]
        if (rate == "")
            continue
        row("Nudge speed, " speeds[i + 1], sprintf("%.1f px/s", rate),
            sprintf("nominal %d", nominal), sprintf("%.3f", rate / nominal), "0.9 .. 1.1",
            yes(rate / nominal >= 0.9 && rate / nominal <= 1.1),
            sprintf("arrow held %.1f s; over backdrop %.1f px/s", cell["nudge", name, "real_time"],
                cell["nudge backdrop", name, "px_per_s"]))
    }

    if (idle_s > 0) {
        per_minute = probe["is", "cpu_ms", 1] * 60000 / probe["is", "held_ms", 1]
        per_minute_m = idle_m > 0 ? probe["im", "cpu_ms", 1] * 60000 / probe["im", "held_ms", 1] : 0
        # Goal: at most 0.1 % of a core, 60 ms a minute.
        row("Idle CPU per minute, no arrow held", sprintf("%.0f ms", per_minute),
            sprintf("minimal %.0f ms", per_minute_m), "-", "<= 60 ms",
            yes(per_minute <= 60), sprintf("= %.3f %% of one core, measured over %d s",
                per_minute / 600, idle))
    }
}
