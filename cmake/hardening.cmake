# SPDX-License-Identifier: GPL-3.0-or-later
# Release builds are hardened as Debian hardens its packages: checked string and memory functions, a stack
# protector, and relocations resolved at start-up and then made read-only.
add_compile_options("$<$<CONFIG:Release>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2;-fstack-protector-strong>")
add_link_options("$<$<CONFIG:Release>:LINKER:-z,relro,-z,now>")
