// The projection library (PROJ), loaded when a coordinate system is first made or read rather
// than linked: a program that never makes one neither loads it nor the many libraries it
// brings. Only prjcrs.cpp calls it, through the table here.
#pragma once
#include <proj.h>
#include <proj_experimental.h>

#include <string>

#include "base/dynlib.h"

// The entry points used.
#define PRJ_PROJ_ENTRIES(X)                                                                                    \
  X(proj_as_proj_string) X(proj_as_wkt) X(proj_context_create) X(proj_context_destroy)                        \
  X(proj_coordoperation_get_method_info) X(proj_coordoperation_get_param) X(proj_coordoperation_get_param_count) \
  X(proj_create) X(proj_create_cartesian_2D_cs) X(proj_create_from_database) X(proj_create_projected_crs)      \
  X(proj_crs_alter_geodetic_crs) X(proj_crs_get_coordinate_system) X(proj_crs_get_coordoperation)             \
  X(proj_crs_get_datum_forced) X(proj_crs_get_geodetic_crs) X(proj_crs_get_sub_crs) X(proj_cs_get_axis_info)  \
  X(proj_destroy) X(proj_ellipsoid_get_parameters) X(proj_get_ellipsoid) X(proj_get_id_code) X(proj_get_name) \
  X(proj_get_non_deprecated) X(proj_get_prime_meridian) X(proj_get_type) X(proj_identify)                    \
  X(proj_int_list_destroy) X(proj_is_deprecated) X(proj_is_equivalent_to_with_ctx) X(proj_list_destroy)      \
  X(proj_list_get) X(proj_list_get_count) X(proj_log_level) X(proj_prime_meridian_get_parameters)

struct PrjLib {
  PRJ_PROJ_ENTRIES(DYNLIB_SLOT)
};

// Loads the library named `soname` into `lib`. False, with a message naming the library and
// what is wrong, when it is not installed or lacks an entry point.
bool prj_lib_load(const char* soname, PrjLib& lib, std::string& why);

// The installed library (the soname it was built against), loaded on the first call; null,
// with the message in `why` when given, when it cannot be loaded.
const PrjLib* prj_lib(std::string* why = nullptr);
