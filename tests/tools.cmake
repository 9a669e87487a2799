# SPDX-License-Identifier: GPL-3.0-or-later
# Tests of the synthetic disc generator: every picture decodes to what was drawn.
quillamet_test(tools_tests SOURCES tools/discgen_test.cpp LIBS quillamet_discgen)
