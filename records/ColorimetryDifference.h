#pragma once
// Colour-difference formulas and grades, as pure functions in double
// precision. "Std" is the standard (reference), the other values the sample.

// Hue-angle difference h - hStd brought into (-180, 180].
double HueDifference(double h, double hStd);

// CIEDE2000 (kL = kC = kH = 1), the CIE 142-2001 formula.
double DeltaE2000(double lStd, double aStd, double bStd, double l, double a, double b);

// CIE94 with kL = kC = kH = 1 and the standard's chroma as reference.
double DeltaE94(double dL, double dC, double dH, double cStd);

// CMC(l:c) from the standard's L*, C*, h and the differences. Degrees become
// radians with pi taken as 3.14, as the instrument's software always did.
double DeltaECmc(double lStd, double cStd, double hStd, double dL, double dC, double dH,
                 double l, double c);

// Grey-scale grade codes 0 (grade 5) .. 8 (grade 1).
int StainingGradeCode(double dEab, double dL);                       // ISO 105-A04
int ColorChangeGradeCode(double h, double hStd, double c, double cStd,
                         double dL, double dC, double dH);          // ISO 105-A05

// One digit step of the 555 code: 0..4 by |delta / tol|, negative for a
// negative delta.
int ShadeStep(double delta, double tol);
