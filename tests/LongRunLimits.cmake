# Run limits above the 300 s of every test case (tests/CMakeLists.txt), for the cases that run
# the programs on guides of 50,000 places: some 75 s of CPU in the plain build, which a machine
# busy with other work (a load of 30 on 8 cores) stretched to 5.5 minutes. ctest includes this
# file after the cases are listed.
set_tests_properties("e2e.RealGuidesFailedTest.HoldTheirInvariants" PROPERTIES TIMEOUT 1200)
