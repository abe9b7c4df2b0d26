# Build step of the installer: fills the room the installed program takes (in KB, as Add/Remove
# Programs counts it) into the package source, once the shipped program file is made.
#   cmake -DSOURCE=<wxs with @KORVEL_INSTALLED_KB@> -DTARGET=<wxs> -DPROGRAM=<exe> -P this
file(SIZE "${PROGRAM}" bytes)
math(EXPR KORVEL_INSTALLED_KB "(${bytes} + 1023) / 1024")
configure_file("${SOURCE}" "${TARGET}" @ONLY)
