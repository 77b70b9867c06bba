# A freshly made minimal Debian 12 root to run commands in with chroot; sourced by scripts/check-fresh-machine
# and scripts/check-debian-packages. Needs root.
#   fresh_root_create <dir>   debootstraps <dir>/root (a left-over one is deleted first), mounts /proc, /sys
#                             and a /dev of its own there, and unmounts them again when the script exits
#   inside <command>          runs a bash command in /repo of the root as a fresh root login would, without
#                             any display
# The name of the calling script, for messages, is $fresh_root_caller.

fresh_root_caller=${fresh_root_caller:-$(basename "$0")}
apt_wait=(-o DPkg::Lock::Timeout=600)

# Everything mounted inside the root goes away again on every way out, and so does anything still
# running in it that would keep those mounts busy.
fresh_root_cleanup() {
  local status=$?
  local pid
  for pid in $(ls /proc | grep -E '^[0-9]+$'); do
    [[ "$(readlink "/proc/$pid/root" 2>/dev/null)" == "$root" ]] && kill -KILL "$pid" 2>/dev/null || true
  done
  local point
  for point in sys proc dev; do
    if mountpoint -q "$root/$point"; then
      umount -R "$root/$point" 2>/dev/null || umount -R -l "$root/$point" || status=1
    fi
  done
  if findmnt -rn -o TARGET | grep -qF "$root/"; then
    echo "$fresh_root_caller: something is still mounted under $root" >&2
    status=1
  fi
  exit "$status"
}

fresh_root_create() {
  local work=$1
  root=$work/root
  if (( EUID != 0 )); then
    echo "$fresh_root_caller: debootstrap and chroot need root" >&2
    exit 1
  fi

  if ! command -v debootstrap >/dev/null 2>&1; then
    echo "$fresh_root_caller: installing debootstrap"
    DEBIAN_FRONTEND=noninteractive apt-get "${apt_wait[@]}" install -y --no-install-recommends debootstrap ||
      { apt-get "${apt_wait[@]}" update &&
        DEBIAN_FRONTEND=noninteractive apt-get "${apt_wait[@]}" install -y --no-install-recommends debootstrap; }
  fi

  # The registry that apt on this machine already uses for bookworm.
  local mirror
  mirror=$(apt-cache policy | awk '$3 ~ /^bookworm\/main$/ { print $2; exit }')
  if [[ -z "$mirror" ]]; then
    echo "$fresh_root_caller: apt knows no source for bookworm/main (run apt-get update first)" >&2
    exit 1
  fi

  trap fresh_root_cleanup EXIT
  trap 'exit 130' INT
  trap 'exit 143' TERM

  # A left-over root is never reused: it could hide a missing package. Refuse to delete through live mounts.
  if [[ -d "$root" ]]; then
    if findmnt -rn -o TARGET | grep -qF "$root/"; then
      echo "$fresh_root_caller: $root still has mounts; unmount them first" >&2
      exit 1
    fi
    rm -rf --one-file-system "$root"
  fi
  mkdir -p "$work"

  echo "== debootstrap --variant=minbase bookworm from $mirror"
  local started=$SECONDS
  debootstrap --variant=minbase bookworm "$root" "$mirror" >"$work/debootstrap.log" 2>&1 ||
    { tail -n 20 "$work/debootstrap.log" >&2; echo "$fresh_root_caller: debootstrap failed" >&2; exit 1; }
  echo "   done in $((SECONDS - started)) s"

  mkdir -p "$root/repo"
  cp /etc/resolv.conf "$root/etc/resolv.conf"

  mount -t proc proc "$root/proc"
  mount -t sysfs sysfs "$root/sys"
  # A /dev of its own rather than the machine's: deleting the root by hand while it is mounted then cannot
  # remove the machine's device nodes.
  mount -t tmpfs -o mode=755,nosuid dev "$root/dev"
  local node name kind major minor
  for node in "null c 1 3" "zero c 1 5" "full c 1 7" "random c 1 8" "urandom c 1 9" "tty c 5 0"; do
    read -r name kind major minor <<<"$node"
    mknod -m 666 "$root/dev/$name" "$kind" "$major" "$minor"
  done
  mkdir "$root/dev/pts" "$root/dev/shm"
  mount -t devpts -o newinstance,ptmxmode=0666 devpts "$root/dev/pts"
  ln -s pts/ptmx "$root/dev/ptmx"
  mount -t tmpfs -o mode=1777,nosuid,nodev shm "$root/dev/shm"
  ln -s /proc/self/fd "$root/dev/fd"
  ln -s /proc/self/fd/0 "$root/dev/stdin"
  ln -s /proc/self/fd/1 "$root/dev/stdout"
  ln -s /proc/self/fd/2 "$root/dev/stderr"
}

inside() {
  chroot "$root" /usr/bin/env -i HOME=/root TERM=dumb LANG=C.UTF-8 \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin /bin/bash -c "cd /repo && $1"
}
