// qex: the projection report: the projection of the dataset last described, as the
// projection service reports it, and the PRJ$ values made from it. `describe_register` hands its PRJ$ values and its part of the environment file to
// the interpreter's hooks.
#pragma once
#include <array>
#include <cstdint>

#include "base/fstr.h"

namespace qex {

constexpr int32_t kReportWords = 82;
constexpr int32_t kNoReport = -1, kUnknownProjection = 45;

// The report in the order of its 82 words; the field names follow the projection service's
// arguments. All words 0 but the projection at the start.
struct ProjectionReport {
  double xshift = 0, yshift = 0;
  double units_factor = 0, zunits_factor = 0;  // filled by the service
  std::array<double, 15> p{};                  // parameters P1..P15
  double densify = 0, generalize = 0;
  int32_t quadrant = 0;
  int32_t projection = kNoReport;  // -1 no report, 45 none known
  int32_t zone = 0, units = 0, zunits = 0, spheroid = 0;
  int32_t densify_flag = 0, generalize_flag = 0;
  int32_t datum = 0;  // 0 none, 11 and 12 the continental datums, -8888 named, -9999 user-defined
  int32_t flip = 0;   // filled by the service
  char zunits_name[40];
  char format[80];
  ProjectionReport();

  void to_words(int32_t (&w)[kReportWords]) const;
  void from_words(const int32_t (&w)[kReportWords]);
};
// The projection report.
extern ProjectionReport projection_report;

// [38] Fills the report for the dataset through the projection service; status of the service.
void RPTPRS(Fstr name, const int32_t& option, int32_t& status);

// 1 when a report has been made, else 0.
int32_t RPTPVL();
// The PRJ$ value of a code (1..14, 101..121) into the field (1024 characters), blank padded.
void RPTPRV(Fstr field, const int32_t& code);
// A packed angle DDDMMSS.ss as "D MM SS.ssss".
void prj_dms_text(double packed, Fstr text, int32_t& length);
// The RPP part of the environment file: the 82 words. A short read ends the command.
void RPPSND();
void RPPRCV();

}  // namespace qex
