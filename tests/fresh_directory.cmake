# cmake -DDIR=path -P fresh_directory.cmake: DIR exists and is empty.
file(REMOVE_RECURSE "${DIR}")
file(MAKE_DIRECTORY "${DIR}")
