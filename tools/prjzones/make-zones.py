#!/usr/bin/env python3
"""Writes the state plane zone table of the projection library from PROJ's database.

A zone is known by its FIPS code f: the EPSG conversion 10000 + f is the zone of 1927, 10030 + f
the zone of 1983. The table gives, for each zone, the EPSG code of the projected coordinate
system that is current for it: the system on the zone's conversion (on NAD27, or the zone's own
datum of that time: Old Hawaiian, Puerto Rico; on NAD83), followed through the database's
deprecations to the one that replaces it.

    tools/prjzones/make-zones.py [proj.db] > project/projectsys/src/prjzones.cpp
"""
import re
import sqlite3
import sys

OLD_BASES = (4267, 4268, 4135, 4139)  # NAD27, NAD Michigan, Old Hawaiian, Puerto Rico
NEW_BASES = (4269,)                    # NAD83


def main():
    db = sqlite3.connect(sys.argv[1] if len(sys.argv) > 1 else "/usr/share/proj/proj.db")
    q = db.execute

    def current(code):
        seen = set()
        while q("select deprecated from projected_crs where auth_name='EPSG' and code=?", (code,)).fetchone()[0]:
            r = q("select replacement_code from deprecation where table_name='projected_crs' and "
                  "deprecated_auth_name='EPSG' and deprecated_code=?", (str(code),)).fetchall()
            if len(r) != 1 or code in seen:
                return None
            seen.add(code)
            code = int(r[0][0])
        return code

    zones = {}
    for code, name in q("select code, name from conversion where auth_name='EPSG' and code between 10000 and 15999"):
        k = (code - 10000) % 100
        if k >= 60 or not re.search(r"CS27|CS83|SPCS83|State Plane|Arizona Coordinate System", name) or "feet" in name:
            continue
        new = k >= 30
        fips = code - (10030 if new else 10000)
        if fips >= 5300:  # the states, then Alaska (50), Hawaii (51), Puerto Rico and the Virgin Islands (52)
            continue
        bases = NEW_BASES if new else OLD_BASES
        systems = {current(c) for c, b in q("select code, geodetic_crs_code from projected_crs where "
                                            "conversion_auth_name='EPSG' and conversion_code=?", (code,))
                   if b in bases}
        systems.discard(None)
        if len(systems) != 1:
            continue
        zones.setdefault(fips, [0, 0])[1 if new else 0] = systems.pop()

    print("// The state plane zones by their FIPS codes: the EPSG code of the projected coordinate system")
    print("// that is current for each zone of 1927 (on NAD27, or the zone's own datum of that time) and")
    print("// of 1983 (on NAD83), 0 where the zone has none. Written by tools/prjzones/make-zones.py from")
    print("// PROJ's database; do not edit.")
    print('#include "projectsys/prjzones.h"')
    print()
    print("namespace {")
    print()
    print("const PrjStatePlaneZone kZones[] = {")
    for fips in sorted(zones):
        print("    {%d, %d, %d}," % (fips, zones[fips][0], zones[fips][1]))
    print("};")
    print()
    print("}  // namespace")
    print()
    print("const PrjStatePlaneZone* prj_state_plane_zones(int32_t& count) {")
    print("  count = static_cast<int32_t>(sizeof kZones / sizeof kZones[0]);")
    print("  return kZones;")
    print("}")


main()
