// Least-squares fits of the transformation that carries a source point set onto a target set
// (affine, similarity, projective), with the shifts, shortcuts and solvers they share. A point
// set is an array of n points, x then y for each.
#pragma once
#include <cstdint>

// Shifts both sets in place so that each set's first point becomes its origin; the origins out.
void ORNCEN(const int32_t& n, double* source, double* target, double& sx0, double& sy0, double& tx0,
            double& ty0);
// On shifted sets: a pure translation gives the identity, a uniform scale f gives (f, 0, 0, f,
// 0, 0), both with status 0 (relative tolerance 1e-13); -1 when neither applies (nothing written).
void ORNSHC(const int32_t& n, const double* source, const double* target, double* result, int32_t& status);
// Shifts both sets back and moves the translation of the result (M11, M21, M12, M22, M13, M23)
// back to the unshifted coordinates.
void ORNSHB(const int32_t& n, double* source, double* target, const double& sx0, const double& sy0,
            const double& tx0, const double& ty0, double* result);

// The fits. Result of the affine: M11, M21, M12, M22, M13, M23 (X = M11 x + M12 y + M13, Y = M21
// x + M22 y + M23); of the similarity: a, b, tx, ty (X = a x + b y + tx, Y = -b x + a y + ty); of
// the projective: the 8 values M11, M21, M12, M22, M13, M23, M14, M24 (both divided by M14 x +
// M24 y + 1). Status 0, or -1 for a point set that does not determine the fit (too few points,
// coincident or collinear ones): nothing is written then. The point sets are left exactly as
// they were.
void ORNAFF(const int32_t& n, const double* target, const double* source, double* result, int32_t& status);
void ORNSIM(const int32_t& n, const double* target, const double* source, double* result, int32_t& status);
void ORNPRJ(const int32_t& n, const double* target, const double* source, double* matrix, int32_t& status);

// Gaussian elimination with scaled partial pivoting on n = 3, 4 and 8 unknowns: a is the n-by-n
// matrix by rows (destroyed), b the right-hand sides by rows (ORNSL3 two of them, b[2 i + j];
// the others one), the solution replacing them. Status -1 (b left unsolved) when a pivot is
// negligible beside its row's largest original entry (relative 1e-12), that is the system is
// singular or so near it that its solution would be rounding noise.
void ORNSL3(double* a, double* b, int32_t& status);
void ORNSL4(double* a, double* b, int32_t& status);
void ORNSL8(double* a, double* b, int32_t& status);
