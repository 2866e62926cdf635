// qex: the adapters through which the evaluator, which works with NUL-terminated texts, calls
// the function bodies written on the fixed-field side. Each takes its input texts (an
// optional one may be null: a one-blank field), the result buffer and its capacity in bytes
// (NUL included), and returns the body's status; on status 0 the result is NUL-terminated at
// the length the body gave.
#pragma once
#include <cstdint>

namespace qex {

int32_t funmodC(const char* integer1, const char* integer2, char* result, int32_t capacity);
int32_t funrndC(const char* number, char* result, int32_t capacity);
int32_t funtctC(const char* number, char* result, int32_t capacity);
int32_t funtypC(const char* text, char* result, int32_t capacity);
int32_t funmt2C(int32_t code, const char* number1, const char* number2, char* result, int32_t capacity);
int32_t funanrC(const char* angle, char* result, int32_t capacity);
int32_t funxy2C(int32_t code, const char* a1, const char* a2, const char* a3, const char* a4, int32_t count,
                char* result, int32_t capacity);
int32_t funclcC(const char* expression, char* result, int32_t capacity);
int32_t fundirC(const char* file, char* result, int32_t capacity);
int32_t funentC(const char* file, const char* option1, const char* option2, int32_t count, char* result,
                int32_t capacity);
int32_t funpthC(const char* file, const char* option, int32_t count, char* result, int32_t capacity);
int32_t funjoinC(const char* object1, const char* object2, const char* option, int32_t count, char* result,
                 int32_t capacity);
int32_t funcopC(const char* from, const char* to, const char* option, int32_t count, char* result,
                int32_t capacity);
int32_t funrenC(const char* from, const char* to, const char* option, int32_t count, char* result,
                int32_t capacity);
// The list adapters take an array of `count` texts.
int32_t funscrC(char** list, int32_t count, char* result, int32_t capacity);
int32_t funsorC(char** list, int32_t count, char* result, int32_t capacity);
int32_t funtskC(const char* program, const char* arguments, char* result, int32_t capacity);
int32_t funlcsC(const char* text, char* result, int32_t capacity);
int32_t funucsC(const char* text, char* result, int32_t capacity);
// One level of quotes removed; the status (0, or -1 when the text does not fit).
int32_t fununqC(const char* text, char* result, int32_t capacity);

}  // namespace qex
