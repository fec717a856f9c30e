#!/usr/bin/env python3
"""Make the ArgyllCMS reference values of test_color_tristimulus.cpp.

Usage: make_argyll_reference.py DATA_DIR  (the folder of illuminants_10nm.csv)

Writes each illuminant (A, C, D65) of OUR table as a .sp file, the smooth test
spectra as a .ti3 file, runs Argyll's spec2cie once per illuminant and
observer (its own CIE 1931 2° and 1964 10° observers) and prints the
XYZ table to paste into the test. Needs the Debian package argyll.
The spectra must match smoothSpectrum() in the test.
"""
import csv
import math
import os
import shutil
import subprocess
import sys
import tempfile

NM = list(range(360, 790, 10))


def spectra():
    g = lambda c, s: [math.exp(-((w - c) / s) ** 2 / 2) for w in NM]
    sig = lambda c, s: [1 / (1 + math.exp(-(w - c) / s)) for w in NM]
    return [
        [50.0] * 43,
        [10 + 80 * i / 42 for i in range(43)],
        [5 + 55 * v for v in g(460, 45)],
        [5 + 70 * v for v in g(540, 45)],
        [4 + 85 * v for v in sig(600, 20)],
        [8 + 80 * v for v in sig(510, 25)],
        [20 + 60 * v for v in g(620, 60)],
        [60 - 45 * v for v in sig(560, 40)],
    ]


def header(kind, extra=''):
    return ('%s\n\nDESCRIPTOR "orvela test"\nORIGINATOR "orvela"\nCREATED "-"\n' % kind + extra
            + 'KEYWORD "SPECTRAL_BANDS"\nSPECTRAL_BANDS "43"\n'
            + 'KEYWORD "SPECTRAL_START_NM"\nSPECTRAL_START_NM "360.000000"\n'
            + 'KEYWORD "SPECTRAL_END_NM"\nSPECTRAL_END_NM "780.000000"\n')


def main():
    data = sys.argv[1]
    ill = list(csv.DictReader(open(os.path.join(data, 'illuminants_10nm.csv'))))
    tmp = tempfile.mkdtemp(prefix="orvela-spec2cie-")
    bands = ' '.join('SPEC_%d' % w for w in NM)
    S = spectra()
    ti3 = os.path.join(tmp, 'samples.ti3')
    with open(ti3, 'w') as f:
        f.write(header('CTI3', 'DEVICE_CLASS "OUTPUT"\nCOLOR_REP "RGB_XYZ"\n')
                + 'KEYWORD "SPECTRAL_NORM"\nSPECTRAL_NORM "100.000000"\n')
        f.write('NUMBER_OF_FIELDS 50\nBEGIN_DATA_FORMAT\nSAMPLE_ID RGB_R RGB_G RGB_B XYZ_X XYZ_Y XYZ_Z '
                + bands + '\nEND_DATA_FORMAT\n')
        f.write('NUMBER_OF_SETS %d\nBEGIN_DATA\n' % len(S))
        for i, s in enumerate(S):
            f.write('%d 0 0 0 0 0 0 ' % (i + 1) + ' '.join('%.6f' % v for v in s) + '\n')
        f.write('END_DATA\n')
    for code, name in ((0, 'A'), (1, 'C'), (4, 'D65')):
        sp = os.path.join(tmp, name + '.sp')
        with open(sp, 'w') as f:
            f.write(header('SPECT') + 'KEYWORD "SPECTRAL_NORM"\nSPECTRAL_NORM "1.000000"\n')
            f.write('NUMBER_OF_FIELDS 43\nBEGIN_DATA_FORMAT\n' + bands + '\nEND_DATA_FORMAT\n')
            f.write('NUMBER_OF_SETS 1\nBEGIN_DATA\n' + ' '.join('%.6f' % float(r[name]) for r in ill) + '\nEND_DATA\n')
        for obs, oname in ((0, '1964_10'), (1, '1931_2')):
            out = os.path.join(tmp, 'out_%s_%s.ti3' % (name, oname))
            subprocess.run(['spec2cie', '-n', '-i', sp, '-o', oname, ti3, out], check=True,
                           stdout=subprocess.DEVNULL)
            rows = open(out).read().split('BEGIN_DATA\n')[1].split('END_DATA')[0].split('\n')
            rows = [r.split() for r in rows if r.strip()]
            for i, r in enumerate(rows):
                print('    {%d, %d, %d, %s, %s, %s},  // %s/%s' % (code, obs, i, r[4], r[5], r[6],
                                                                 name, oname))
    shutil.rmtree(tmp)


if __name__ == '__main__':
    main()
