#pragma once
// Illuminant and observer tables, normalising constants and reference whites.
// Observer 0 = CIE 1964 10°, 1 = CIE 1931 2°; illuminant codes 0..25.

#include <QString>

constexpr int kIlluminantTableCount = 19;

// The spectral table (0..18: A, C, D50, D55, D65, D75, F1..F12, B) behind an
// illuminant code; codes outside 0..25 give -1.
int IlluminantTableIndex(int nIlluminant);

// 43 values, 360..780 nm, of a spectral table (0..18).
const float* IlluminantSpd(int nTable);

// The colour-matching functions of an observer: 43 rows of xbar, ybar, zbar.
// Observer 1 selects the 2° table, any other value the 10° one.
const double (*ObserverCmf(int nObserver))[3];

// Weights xbar*S, ybar*S, zbar*S (43 rows) of an observer and illuminant code,
// and the normalising constant k. An illuminant outside 0..25 gives those of
// D65, as the reference white does.
const double (*TristimulusWeights(int nObserver, int nIlluminant))[3];
double NormalisingConstant(int nObserver, int nIlluminant);

// Reference white (Yn = 100); an illuminant outside 0..25 gives D65.
void ReferenceWhite(int nObserver, int nIlluminant, float& fXn, float& fYn, float& fZn);

// "A", "C", "D50", ... "B"; "" outside 0..25.
QString IlluminantName(int nIlluminant);
