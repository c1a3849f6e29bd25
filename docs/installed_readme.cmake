# Writes the README that is installed with the programs: the checkout's
# README.md without what concerns only the checkout (the text between
# "<!-- checkout -->" and "<!-- /checkout -->": building, tests, paths in
# the source and build trees), its pictures taken from "screenshots/"
# beside it, where they are installed.
#   cmake -DINPUT=README.md -DOUTPUT=installed/README.md -P installed_readme.cmake
cmake_minimum_required(VERSION 3.20)
file(READ "${INPUT}" text)
set(out "")
while(TRUE)
  string(FIND "${text}" "<!-- checkout -->" begin)
  if(begin EQUAL -1)
    break()
  endif()
  string(SUBSTRING "${text}" 0 ${begin} before)
  string(APPEND out "${before}")
  string(SUBSTRING "${text}" ${begin} -1 text)
  string(FIND "${text}" "<!-- /checkout -->" end)
  if(end EQUAL -1)
    message(FATAL_ERROR "${INPUT}: <!-- checkout --> without <!-- /checkout -->")
  endif()
  math(EXPR end "${end} + 18")
  string(SUBSTRING "${text}" ${end} -1 text)
  # A block on lines of its own leaves no empty line behind.
  if(text MATCHES "^\n" AND out MATCHES "\n$")
    string(SUBSTRING "${text}" 1 -1 text)
  endif()
endwhile()
string(APPEND out "${text}")
string(REPLACE "](docs/screenshots/" "](screenshots/" out "${out}")
file(WRITE "${OUTPUT}" "${out}")
