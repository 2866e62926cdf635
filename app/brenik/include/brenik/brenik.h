// BRENIK: the command that imports an ETAK map file into a line coverage and code tables.
#pragma once
#include "base/fstr.h"

// Main routine: start-up, the arguments (ETAK file, line coverage, landmark coverage, closing
// state blocks), the worker, the normal end.
void BRENIK();
// Worker: reads the header, makes the line coverage and its ACODE table (and the PCODE table
// of the landmarks of a DIME file when a landmark coverage is named), sorts the records and
// writes the arcs, rows and points. Every failure is reported and ends the command "ERROR";
// a failed import leaves no output behind.
void BRNWRK(Fstr etak, Fstr cover, Fstr landmark);
