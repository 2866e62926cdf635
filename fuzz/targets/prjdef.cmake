# Projection definitions through the definition parser, the datum parameter file through its
# reader, and the definitions written again.
morvane_fuzz_target(prjdef SHORT 3000 DEPS project_projectsys)
