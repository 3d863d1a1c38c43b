# Makes qo-resgen's resource script acceptable to windres: a menu named MENU
# is written unquoted after the icons, but windres reads an unquoted MENU as
# the keyword, and a quoted name right after the last file name would be
# joined to it as one string. The menu block (the script's end) moves to the
# top with its name quoted. A script without that line is copied unchanged.
#   cmake -DIN=qo.rc -DOUT=qo-windres.rc -P rc-menu-name.cmake
file(READ ${IN} script)
string(FIND "${script}" "\nMENU MENU\n" at)
if(at GREATER -1)
  string(SUBSTRING "${script}" 0 ${at} head)
  math(EXPR menuStart "${at} + 11")
  string(SUBSTRING "${script}" ${menuStart} -1 menu)
  set(script "\"MENU\" MENU\n${menu}\n${head}\n")
endif()
file(WRITE ${OUT}.new "${script}")
file(COPY_FILE ${OUT}.new ${OUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUT}.new)
