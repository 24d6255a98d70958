# The keys of the key table, read from its source by other means than the
# build's own tool, so that a template that lost its key list is caught.
table_keys() {
  grep -o '^ *{"[a-z0-9.]*", KeyKind::' "$1/src/core/keytable.h" | sed 's/^ *{"\([^"]*\)".*/\1/'
}
