#!/usr/bin/env python3
"""Checks that what maps at start links none of the libraries loaded on first use.

  scripts/check-start-libraries.py FILE...

Fails (exit 1) when a FILE (the program, the App library) needs, by its dynamic section
(readelf -d), a library that only the modules loaded on first use may link: QtMultimedia with
PulseAudio and the sound codecs (talvio-media.so), the web engine (talvio-web-engine.so), QtCharts
(talvio-mood-chart.so), libphonenumber (talvio-phone-numbers.so), QtPositioning
(talvio-location.so) or QtSql (talvio-image-cache.so). Each costs the start the mapping of itself
and of what it pulls in.
"""
import re
import subprocess
import sys

ON_FIRST_USE = re.compile(r'^lib(Qt6Multimedia|pulse|sndfile|Qt6WebEngine|Qt6Charts|phonenumber|Qt6Positioning|Qt6Sql)')


def needed(path):
    dynamic = subprocess.run(['readelf', '-d', path], check=True, capture_output=True, text=True).stdout
    return re.findall(r'\(NEEDED\)\s+Shared library: \[([^\]]+)\]', dynamic)


def main(files):
    if not files:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    faults = [f'{path} needs {library}' for path in files for library in needed(path) if ON_FIRST_USE.match(library)]
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
