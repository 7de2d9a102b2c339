#!/usr/bin/env bash
# Builds the benchmarks in Release, runs every one of them and prints one
# table: the median of several repetitions of each, its target where it has
# one, and whether the target is met. Then the machine it ran on.
#
#   scripts/bench.sh                 build in build-bench, 5 repetitions
#   BENCH_REPETITIONS=9 scripts/bench.sh
#   BENCH_BUILD_DIR=/tmp/b scripts/bench.sh
#
# Times are wall-clock times. The machine is shared with whatever else runs
# on it: the load average printed below the table says how quiet it was.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BENCH_BUILD_DIR:-$root/build-bench}"
reps="${BENCH_REPETITIONS:-5}"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
if ! ninja -C "$build" bench_render bench_pipeline bench_process bench_export bench_watch bench_design bench_launch bench_floor >"$build/bench-build.log" 2>&1; then
  echo "bench: the benchmarks did not build (is libbenchmark-dev installed?); see $build/bench-build.log" >&2
  exit 1
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# One row a measurement: binary | benchmark | target | unit of the target | what it measures.
# A target of "-" is a measurement without a target; a unit "MiB" compares
# the counter peak_MiB instead of the time, a unit "x" the counter x_floor,
# the median time as a multiple of the floor's median time.
rows=(
  "bench_pipeline|BM_LargestParse|-|ms|largest design (27999 bytes): parse"
  "bench_pipeline|BM_LargestLayout|-|ms|largest design: the five layout walks"
  "bench_pipeline|BM_LargestEmit|-|ms|largest design: emission into the token file"
  "bench_pipeline|BM_LargestConstructFirstBuild|2|ms|largest design: parse + layout + emission, first build of a run"
  "bench_pipeline|BM_LargestConstructRebuild|2|ms|largest design: parse + layout + emission, a later build (token file emptied)"
  "bench_pipeline|BM_LargestBuildChart|-|ms|largest design: whole driver (load, construct, copy, reopen)"
  "bench_pipeline|BM_LargestFillbbuffPage|2|ms|fillbbuff: full buffer (2016 x 792) of the largest chart"
  "bench_render|BM_FillbbuffDensePage|2|ms|fillbbuff: full buffer of a synthetic dense chart"
  "bench_render|BM_WindowCopy|-|ms|bb2screen: one window copy"
  "bench_pipeline|BM_OnePagePrintchart|-|ms|printchart: one-page chart into /dev/null"
  "bench_pipeline|BM_LargestPrintchart|-|ms|printchart: the largest chart, every page, into /dev/null"
  "bench_pipeline|BM_PrettifyOneLine|50|ms|prettify: 27999 bytes of statements on one line"
  "bench_pipeline|BM_ViewerScrollRender|-|ms|viewer: arrow step out of the buffer (render pass, no picture)"
  "bench_pipeline|BM_ScreenPictureSixel|-|ms|terminal picture: sixel image of the 640 x 200 screen (80 x 25 cells)"
  "bench_pipeline|BM_ScreenPictureSixelLarge|-|ms|terminal picture: sixel image at twice the size (200 x 60 cells)"
  "bench_pipeline|BM_ScreenPictureKitty|-|ms|terminal picture: kitty image of the screen"
  "bench_pipeline|BM_ScreenPictureKittyLarge|-|ms|terminal picture: kitty image at twice the size (200 x 60 cells)"
  "bench_pipeline|BM_ScreenPictureMosaic|-|ms|terminal picture: braille mosaic of the screen"
  "bench_pipeline|BM_ViewerScrollPresentedSixel|33|ms|viewer: scroll step that re-renders, presented as sixel"
  "bench_pipeline|BM_ViewerScrollPresentedMosaic|33|ms|viewer: scroll step that re-renders, presented as mosaic"
  "bench_process|BM_ProcessStart|-|ms|whole process: a C program that starts and ends (the start-up floor)"
  "bench_process|BM_BatchPrintOnePage|2.5|x|whole process: batch print of a one-page chart into /dev/null"
  "bench_process|BM_BatchPrintOnePage|16|MiB|whole process: batch print of a one-page chart, peak memory"
  "bench_process|BM_RenderOnePage|2.5|x|whole process: qxtool render of a one-page chart"
  "bench_process|BM_BatchPrintLargest|3|x|whole process: batch print of the largest chart into /dev/null"
  "bench_process|BM_BatchPrintLargestPages|3|x|whole process: batch print of the largest chart into PNG pages"
  "bench_process|BM_RenderLargest|3|x|whole process: qxtool render of the largest chart"
  "bench_process|BM_BatchPrintRealistic|3|x|whole process: batch print of the realistic chart into /dev/null"
  "bench_process|BM_BatchPrintRealisticPages|3|x|whole process: batch print of the realistic chart into PNG pages"
  "bench_process|BM_RenderRealistic|3|x|whole process: qxtool render of the realistic chart"
  "bench_export|BM_LargestRender|-|ms|qxtool render of the largest design, whole process"
  "bench_export|BM_LargestExportSvg|1000|ms|qxtool export of the largest design to SVG, whole process"
  "bench_export|BM_LargestExportPdf|1000|ms|qxtool export of the largest design to PDF, whole process"
  "bench_export|BM_LargestExportPdfPixelFont|-|ms|qxtool export of the largest design to PDF, --pixel-font"
  "bench_export|BM_LargestExportPng|3|x|qxtool export of the largest design to PNG at 120 dpi, whole process"
  "bench_export|BM_LargestExportPng300|3|x|qxtool export of the largest design to PNG at 300 dpi, whole process"
  "bench_watch|BM_WatchLargestSaveToScreen|50|ms|tessary --watch of the largest design: from a save to the next headless picture"
)

# Runs one benchmark alone (each run gets a CSV header of its own, so that
# benchmarks with different counters can share a binary) and prints
# "median|unit|label|counters" of its median row.
median_of() {
  local binary="$1" name="$2" out="$work/$2.csv"
  if [ ! -s "$out" ]; then
    (cd "$work" && "$build/bench/$binary" --benchmark_filter="^$name(/|\$)" \
      --benchmark_repetitions="$reps" --benchmark_report_aggregates_only=true \
      --benchmark_format=csv >"$out" 2>>"$work/stderr.log") || true
  fi
  # One repetition gives no aggregates: then the run itself is the row.
  local suffix="_median"
  [ "$reps" -gt 1 ] || suffix=""
  awk -v want="$name" -v suffix="$suffix" '
    # Splits a CSV line into f[1..n], honouring double quotes.
    function split_csv(line, f,    n, i, c, field, quoted) {
      n = 0; field = ""; quoted = 0
      for (i = 1; i <= length(line); i++) {
        c = substr(line, i, 1)
        if (quoted) {
          if (c == "\"" && substr(line, i + 1, 1) == "\"") { field = field "\""; i++ }
          else if (c == "\"") quoted = 0
          else field = field c
        } else if (c == "\"") quoted = 1
        else if (c == ",") { f[++n] = field; field = "" }
        else field = field c
      }
      f[++n] = field
      return n
    }
    /^name,/ { nh = split_csv($0, head); next }
    {
      n = split_csv($0, f)
      if (f[1] !~ ("^" want "(/.*)?" suffix "$")) next
      for (i = 1; i <= nh; i++) col[head[i]] = f[i]
      counters = ""
      for (i = 11; i <= nh; i++) if (f[i] != "") counters = counters (counters ? " " : "") head[i] "=" f[i]
      if (col["error_occurred"] == "true") { print "error||" col["error_message"] "|"; exit }
      print col["real_time"] "|" col["time_unit"] "|" col["label"] "|" counters
      exit
    }' "$out"
}

# A time in the unit the benchmark reported it in, as milliseconds.
as_ms() {
  awk -v t="$1" -v u="$2" 'BEGIN {
    f = (u == "ns") ? 1e-6 : (u == "us") ? 1e-3 : (u == "s") ? 1e3 : 1
    printf "%.4g", t * f
  }'
}

# Milliseconds as shown: short times in microseconds.
shown_ms() {
  awk -v v="$1" 'BEGIN { if (v < 0.1) printf "%.3g us", v * 1000; else printf "%.3g ms", v }'
}

counter_of() {
  printf '%s\n' "$1" | tr ' ' '\n' | awk -F= -v k="$2" '$1 == k { print $2 }'
}

echo "| Measurement | Median | Floor | x floor | Target | Met | Detail |"
echo "|---|---|---|---|---|---|---|"
for row in "${rows[@]}"; do
  IFS='|' read -r binary name target unit what <<<"$row"
  result="$(median_of "$binary" "$name")"
  IFS='|' read -r time tunit label counters <<<"$result" || true
  target_shown=""
  if [ "$target" != "-" ]; then
    case "$unit" in
      x) target_shown="< $target x floor" ;;
      *) target_shown="< $target $unit" ;;
    esac
  fi
  if [ -z "$result" ] || [ "$time" = "error" ]; then
    echo "| $what | not measured | | | $target_shown | | ${label:-the benchmark did not run} |"
    continue
  fi
  floor_shown=""
  ratio_shown=""
  if [ "$unit" = "MiB" ]; then
    value="$(counter_of "$counters" peak_MiB)"
    shown="$(awk -v v="$value" 'BEGIN { printf "%.1f MiB", v }')"
    detail=""
  else
    shown="$(shown_ms "$(as_ms "$time" "$tunit")")"
    value="$(as_ms "$time" "$tunit")"
    floor_ms="$(counter_of "$counters" floor_ms)"
    x_floor="$(counter_of "$counters" x_floor)"
    if [ -n "$x_floor" ]; then
      floor_shown="$(shown_ms "$floor_ms")"
      ratio_shown="$(awk -v v="$x_floor" 'BEGIN { printf "%.2f", v }')"
    fi
    [ "$unit" = "x" ] && value="$x_floor"
    detail="$label"
    peak="$(counter_of "$counters" peak_MiB)"
    [ -n "$peak" ] &&
      detail="${detail:+$detail; }peak $(awk -v v="$peak" 'BEGIN { printf "%.1f MiB", v }')"
    extra="$(printf '%s\n' "$counters" | tr ' ' '\n' |
      awk '$0 != "" && $0 !~ /^(peak_MiB|floor_peak_MiB|floor_ms|x_floor)=/' | paste -sd' ' -)"
    [ -n "$extra" ] && detail="${detail:+$detail; }$extra"
  fi
  if [ "$target" = "-" ]; then
    met=""
  else
    met="$(awk -v v="$value" -v t="$target" 'BEGIN { print (v < t) ? "yes" : "NO" }')"
  fi
  echo "| $what | $shown | $floor_shown | $ratio_shown | $target_shown | $met | $detail |"
done
echo
echo "Machine: $(nproc) CPUs, $(awk -F': *' '/^model name/ { print $2; exit }' /proc/cpuinfo)," \
  "$(awk '/^MemTotal/ { printf "%.1f GiB", $2 / 1048576 }' /proc/meminfo) memory;" \
  "load average $(cut -d' ' -f1-3 /proc/loadavg); $reps repetitions each; $(date -u +%Y-%m-%d)."
