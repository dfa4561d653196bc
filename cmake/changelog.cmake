# The newest entry of packaging/changelog is the one place that says which
# version this is, who releases it and when. A release is made by writing
# its entry; the window's label, --version, the Windows version resource,
# the manual pages and both packages take their numbers from here:
#   TAVIMOR_CHANGELOG_VERSION  0.4
#   TAVIMOR_MAINTAINER         Name <address>
#   TAVIMOR_RELEASE_DATE       2026-12-12
#   TAVIMOR_SOURCE_DATE_EPOCH  its time in seconds since 1970, the one
#                              time that the packages record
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

# The entry's time in seconds since 1970, as dpkg-parsechangelog reads it;
# the packages are stamped with it (SOURCE_DATE_EPOCH). Days from the civil
# date by the usual era arithmetic (years counted from March).
if(NOT _trailer MATCHES " ([0-9][0-9]):([0-9][0-9]):([0-9][0-9]) ([+-])([0-9][0-9])([0-9][0-9])$")
  message(FATAL_ERROR "packaging/changelog: the newest entry's time must be HH:MM:SS +ZZZZ, not: ${_trailer}")
endif()
math(EXPR _seconds "${CMAKE_MATCH_1} * 3600 + ${CMAKE_MATCH_2} * 60 + ${CMAKE_MATCH_3} - (${CMAKE_MATCH_4}1) * (${CMAKE_MATCH_5} * 3600 + ${CMAKE_MATCH_6} * 60)")
math(EXPR _y "${_year}")
math(EXPR _m "${_month}")
math(EXPR _d "${_day}")
if(_m LESS_EQUAL 2)
  math(EXPR _y "${_y} - 1")
  math(EXPR _m "${_m} + 9")
else()
  math(EXPR _m "${_m} - 3")
endif()
math(EXPR _era "${_y} / 400")
math(EXPR _yoe "${_y} - ${_era} * 400")
math(EXPR _doy "(153 * ${_m} + 2) / 5 + ${_d} - 1")
math(EXPR _doe "${_yoe} * 365 + ${_yoe} / 4 - ${_yoe} / 100 + ${_doy}")
math(EXPR TAVIMOR_SOURCE_DATE_EPOCH "(${_era} * 146097 + ${_doe} - 719468) * 86400 + ${_seconds}")
