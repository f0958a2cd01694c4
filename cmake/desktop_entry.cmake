# Installs the desktop entry with the installed program's absolute path in its Exec line, so that the
# desktop starts the program for a tarvik:// link whatever the session's PATH. Included by the install
# step, where CMAKE_INSTALL_PREFIX is the prefix installed to (cmake --install --prefix, the package's
# /usr); DESTDIR, a staging folder, stays out of the path.
# In: TARVIK_DESKTOP_TEMPLATE, TARVIK_DESKTOP_PROGRAM (absolute), TARVIK_DESKTOP_DESTINATION (absolute),
# TARVIK_DESKTOP_STAGING (a folder of the build tree for the file on its way).

# The Exec argument: quoted when it holds a reserved character, with ", `, $ and \ escaped inside the
# quotes; then every backslash doubled (the entry's string escapes) and % written %%.
set(arg "${TARVIK_DESKTOP_PROGRAM}")
if(arg MATCHES "[ \t\n\"'\\\\><~|&;$*?#()`]")
  string(REPLACE "\\" "\\\\" arg "${arg}")
  string(REPLACE "\"" "\\\"" arg "${arg}")
  string(REPLACE "`" "\\`" arg "${arg}")
  string(REPLACE "$" "\\$" arg "${arg}")
  set(arg "\"${arg}\"")
endif()
string(REPLACE "\\" "\\\\" arg "${arg}")
string(REPLACE "%" "%%" arg "${arg}")
string(REPLACE "\n" "\\n" arg "${arg}")

file(READ "${TARVIK_DESKTOP_TEMPLATE}" entry)
string(REPLACE "@TARVIK_DESKTOP_EXEC@" "${arg}" entry "${entry}")
# Written apart for each install, so that two installs at once do not share the file.
string(RANDOM LENGTH 12 tag)
set(staged "${TARVIK_DESKTOP_STAGING}/desktop-entry-${tag}/tarvik-companion.desktop")
file(WRITE "${staged}" "${entry}")
file(INSTALL DESTINATION "${TARVIK_DESKTOP_DESTINATION}" TYPE FILE FILES "${staged}")
get_filename_component(staged_dir "${staged}" DIRECTORY)
file(REMOVE_RECURSE "${staged_dir}")
