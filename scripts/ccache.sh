# Sourced by the build scripts: sets `launcher` to the CMake arguments that put ccache in front of the
# compilers, when there is one. Paths are taken relative to the checkout and the working directory is
# left out of the hash, so that a rerun or another clone of it (a CI run) finds the same objects.
#   root=<checkout>; source scripts/ccache.sh; cmake ... "${launcher[@]}"
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$root} CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
fi
