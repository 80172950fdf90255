# Makes the --help text and the manual page of longint-cli from one source, Usage.txt.
# cmake -DUSAGE=Usage.txt -DHEADER=Usage.h -DMANPAGE=longint-cli.1 -DVERSION=x.y.z -P Generate.cmake
file(READ "${USAGE}" text)

file(WRITE "${HEADER}.tmp"
     "// Generated from cli/Usage.txt by cli/Generate.cmake: the text of longint-cli --help.\n"
     "#pragma once\n\ninline constexpr char kUsage[] = R\"usage(${text})usage\";\n")
file(COPY_FILE "${HEADER}.tmp" "${HEADER}" ONLY_IF_DIFFERENT)
file(REMOVE "${HEADER}.tmp")

# roff: a backslash is \e, a hyphen \-, and a line may not start with a control character.
string(REPLACE "\\" "\\e" roff "${text}")
string(REPLACE "-" "\\-" roff "${roff}")
string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" roff "${roff}")
file(WRITE "${MANPAGE}"
     ".TH LONGINT\\-CLI 1 \"\" \"LongInt ${VERSION}\" \"User Commands\"\n"
     ".SH NAME\n"
     "longint\\-cli \\- exact square roots to any number of decimal places, and n! in full\n"
     ".SH DESCRIPTION\n"
     "The calculator's two commands on a terminal. This is the text of\n"
     ".B longint\\-cli \\-\\-help:\n"
     ".PP\n.nf\n${roff}.fi\n")
