#!/usr/bin/awk -f
# Turns what bench/run collected in the directory `results` into one table. Plain POSIX awk.
# Variables: results (directory), screens (sizes, space-separated), idle (seconds).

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

function redraw_rows(size_arg, label,    i, screen, side, wall, fill, name, step, own) {
    for (i = 1; i <= screen_count; i++) {
        screen = screen_list[i]
        name = "BM_Redraw/size:" size_arg "/manual_time_median"
        side = cell[screen, name, "side"]
        wall = cell[screen, name, "real_time"]
        fill = cell[screen, "BM_FillWhite_median", "real_time"]
        step = cell[screen, "BM_RedrawStep/size:" size_arg "_median", "real_time"]
        own = "backdrop " screen
        if (wall == "")
            continue
        redraw[size_arg, side] = wall
        row(sprintf("Redraw, %s, side %d", label, side),
            sprintf("%.0f us", wall), sprintf("fill %.0f us", fill), sprintf("%.1f", wall / fill),
            size_arg == 30 ? "< 1000 us" : "-", size_arg == 30 ? yes(wall < 1000) : "",
            sprintf("CPU program %.0f + X %.0f us; over backdrop %.0f us (X %.0f); step %.0f us; white repaint %.0f us",
                cell[screen, name, "client_cpu_us"], cell[screen, name, "server_cpu_us"],
                cell[own, name, "real_time"], cell[own, name, "server_cpu_us"], step,
                cell[screen, "BM_FullRepaint_median", "real_time"]))
    }
}

function scaling_row(size_arg, label,    r) {
    if (!((size_arg, 1944) in redraw) || !((size_arg, 972) in redraw))
        return
    r = redraw[size_arg, 1944] / redraw[size_arg, 972]
    row("Redraw side 1944 / side 972, " label, sprintf("%.0f / %.0f us", redraw[size_arg, 1944],
        redraw[size_arg, 972]), "", sprintf("%.2f", r), "<= 1.3", yes(r <= 1.3), "")
}

BEGIN {
    screen_count = split(screens, screen_list, " ")
    for (i = 1; i <= screen_count; i++) {
        read_csv(results "/redraw-" screen_list[i] ".csv", screen_list[i])
        read_csv(results "/redraw-backdrop-" screen_list[i] ".csv", "backdrop " screen_list[i])
    }
    read_csv(results "/nudge.csv", "nudge")
    read_csv(results "/nudge-backdrop.csv", "nudge backdrop")
    runs_s = read_probe(results "/startup-sparvel.txt", "s")
    runs_m = read_probe(results "/startup-minimal.txt", "m")
    idle_s = read_probe(results "/idle-sparvel.txt", "is")
    idle_m = read_probe(results "/idle-minimal.txt", "im")

    row("Measure", "Value", "Baseline", "Ratio", "Goal", "Met", "Notes")
    row("----------------------------------------------", "---------------", "---------------", "------",
        "----------", "----", "-----")
    redraw_rows(30, "default guide")
    redraw_rows(100, "size 100")
    scaling_row(30, "default guide")
    scaling_row(100, "size 100")

    first_s = probe_median("s", "first_paint_ms", runs_s)
    first_m = probe_median("m", "first_paint_ms", runs_m)
    if (first_s != "" && first_m != "")
        row(sprintf("Start-up to first paint, median of %d", runs_s), sprintf("%.0f ms", first_s),
            sprintf("minimal %.0f ms", first_m), sprintf("%.2f", first_s / first_m), "<= 1.2",
            yes(first_s / first_m <= 1.2),
            sprintf("closed politely: %d/%d and %d/%d runs", politely("s", runs_s), runs_s,
                politely("m", runs_m), runs_m))
    rss_s = probe_median("s", "peak_rss_kb", runs_s)
    rss_m = probe_median("m", "peak_rss_kb", runs_m)
    if (rss_s != "" && rss_m != "")
        row("Peak resident memory 1 s after first paint", sprintf("%.1f MB", rss_s / 1024),
            sprintf("minimal %.1f MB", rss_m / 1024), sprintf("%.2f", rss_s / rss_m), "<= 1.2",
            yes(rss_s / rss_m <= 1.2), "VmHWM, median of the start-up runs")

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
        row("Idle CPU per minute, timer at 20 ms", sprintf("%.0f ms", per_minute),
            sprintf("minimal %.0f ms", per_minute_m), "-", "< 300 ms",
            yes(per_minute < 300), sprintf("= %.3f %% of one core, measured over %d s",
                per_minute / 600, idle))
    }
}
