# Update time against image size, measured beside the wire bound.
# gnuplot -e "data='FILE'; out='PNG'; wine=0|1" plot.gp
# FILE: blocks for 16 and 32 data bytes a record, rows "KiB record bound native [wine]".
set terminal pngcairo size 900,600 font "sans,11"
set output out
set title "Whole update at 115200 baud 8N1: measured and the wire bound"
set xlabel "image size (KiB of data)"
set ylabel "update time (s)"
set logscale xy
set xrange [10:1600]
set grid
set key top left
set style line 1 lc rgb "#1f77b4" lw 2 pt 7
set style line 2 lc rgb "#d62728" lw 2 pt 5
set style line 3 lc rgb "#555555" lw 2 dt 2
set style line 4 lc rgb "#1f77b4" lw 2 pt 6
set style line 5 lc rgb "#d62728" lw 2 pt 4
set style line 6 lc rgb "#999999" lw 2 dt 3
if (wine) {
  plot data index 0 using 1:3 with lines ls 3 title "bound, 16 bytes a record", \
       data index 0 using 1:4 with linespoints ls 1 title "native, 16 bytes a record", \
       data index 0 using 1:5 with linespoints ls 2 title "Wine, 16 bytes a record", \
       data index 1 using 1:3 with lines ls 6 title "bound, 32 bytes a record", \
       data index 1 using 1:4 with linespoints ls 4 title "native, 32 bytes a record", \
       data index 1 using 1:5 with linespoints ls 5 title "Wine, 32 bytes a record"
} else {
  plot data index 0 using 1:3 with lines ls 3 title "bound, 16 bytes a record", \
       data index 0 using 1:4 with linespoints ls 1 title "native, 16 bytes a record", \
       data index 1 using 1:3 with lines ls 6 title "bound, 32 bytes a record", \
       data index 1 using 1:4 with linespoints ls 4 title "native, 32 bytes a record"
}
