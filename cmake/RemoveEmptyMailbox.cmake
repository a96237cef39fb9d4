# Removes the maker's mailbox from the LV2 bundle's description where it is empty: the framework writes one
# whether or not the maker has an address, and an empty one reads as the bundle's own file.
#   cmake -D TTL=path/to/dsp.ttl -P RemoveEmptyMailbox.cmake
file(READ "${TTL}" description)
string(REGEX REPLACE "[ \t]*foaf:mbox <> ;\n" "" description "${description}")
file(WRITE "${TTL}" "${description}")
