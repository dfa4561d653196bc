# The newest entry of packaging/changelog is the one place that says which
# version this is, who releases it and when. A release is made by writing
# its entry; the window's label, --version, the Windows version resource,
# the manual pages and both packages take their numbers from here:
#   TAVIMOR_CHANGELOG_VERSION  0.4
#   TAVIMOR_MAINTAINER         Name <address>
#   TAVIMOR_RELEASE_DATE       2026-12-12
get_filename_component(TAVIMOR_CHANGELOG ${CMAKE_CURRENT_LIST_DIR}/../packaging/changelog ABSOLUTE)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${TAVIMOR_CHANGELOG})

# The newest entry's heading and trailer: the first two lines that are
# headings (they begin in the first column) or trailers:
#   tavimor (0.4) unstable; urgency=medium
#    -- Name <address>  Sat, 12 Dec 2026 16:00:00 +0000
# (file(STRINGS) writes the heading's ";" as "\;".)
file(STRINGS ${TAVIMOR_CHANGELOG} TAVIMOR_CHANGELOG_TOP REGEX "^([^ ]| -- )" LIMIT_COUNT 2)
list(GET TAVIMOR_CHANGELOG_TOP 0 _heading)
# Debian's own form of a version, restricted to what CMake's project()
# takes as well: no epoch, no revision.
if(NOT _heading MATCHES "^tavimor \\(([0-9]+\\.[0-9]+(\\.[0-9]+)?)\\) [a-z-]+\\\\?; urgency=[a-z]+$")
  message(FATAL_ERROR "packaging/changelog must begin with 'tavimor (MAJOR.MINOR[.PATCH]) DISTRIBUTION; urgency=...', not: ${_heading}")
endif()
set(TAVIMOR_CHANGELOG_VERSION ${CMAKE_MATCH_1})

set(_trailer)
list(LENGTH TAVIMOR_CHANGELOG_TOP _lines)
if(_lines EQUAL 2)
  list(GET TAVIMOR_CHANGELOG_TOP 1 _trailer)
endif()
if(NOT _trailer MATCHES "^ -- ([^<>]+ <[^<>]+>)  [A-Z][a-z][a-z], ([0-9][0-9]?) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
  message(FATAL_ERROR "packaging/changelog: the newest entry must end in ' -- Name <address>  Day, DD Mon YYYY HH:MM:SS +ZZZZ', not: ${_trailer}")
endif()
set(TAVIMOR_MAINTAINER ${CMAKE_MATCH_1})
set(_day ${CMAKE_MATCH_2})
set(_year ${CMAKE_MATCH_4})
set(_months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(FIND _months ${CMAKE_MATCH_3} _month)
if(_month LESS 0)
  message(FATAL_ERROR "packaging/changelog: no such month in the newest entry's date: ${CMAKE_MATCH_3}")
endif()
math(EXPR _month "${_month} + 1")
string(LENGTH "${_day}" _length)
if(_length EQUAL 1)
  set(_day 0${_day})
endif()
if(_month LESS 10)
  set(_month 0${_month})
endif()
set(TAVIMOR_RELEASE_DATE ${_year}-${_month}-${_day})
