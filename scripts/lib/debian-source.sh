# Fetching the sources of Debian packages (libpng1.6, zlib) for the builds that compile them
# with another compiler than Debian's: scripts/build-web (Emscripten) and scripts/build-windows
# (mingw-w64). Sourced by both; the sourcing script defines fail (prints its message and
# exits).
#
# apt-get source needs deb-src entries, which a machine often lacks. The entries are derived
# from the machine's own apt sources into an apt configuration under a folder of the build,
# so that the system's configuration is left as it is.

# One deb-src entry for each deb entry of the machine's apt sources (one-line .list files and
# deb822 .sources files alike) whose suite belongs to the running release.
derive_source_entries() {
  local codename files=() file
  codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
  [ -f /etc/apt/sources.list ] && files+=(/etc/apt/sources.list)
  for file in /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
    [ -f "$file" ] && files+=("$file")
  done
  for file in "${files[@]}"; do
    case $file in
    *.sources)
      awk -v codename="$codename" '
        function flush(   n, m, i, j, u, s, options) {
          if (types ~ /(^|[ \t])deb([ \t]|$)/ && enabled != "no" && uris != "" && suites != "") {
            n = split(uris, u, " "); m = split(suites, s, " ")
            options = (signed != "" && signed !~ /BEGIN/) ? "[signed-by=" signed "] " : ""
            for (i = 1; i <= n; i++) for (j = 1; j <= m; j++)
              if (codename == "" || index(s[j], codename) == 1)
                print "deb-src " options u[i] " " s[j] " " components
          }
          types = uris = suites = components = signed = enabled = ""
        }
        /^#/ { next }
        /^[ \t]*$/ { flush(); next }
        /^[ \t]/ { next }
        {
          key = tolower($1); sub(/:$/, "", key)
          value = $0; sub(/^[^:]*:[ \t]*/, "", value)
          if (key == "types") types = value
          else if (key == "uris") uris = value
          else if (key == "suites") suites = value
          else if (key == "components") components = value
          else if (key == "signed-by") signed = value
          else if (key == "enabled") enabled = tolower(value)
        }
        END { flush() }' "$file"
      ;;
    *)
      awk -v codename="$codename" '
        { sub(/#.*/, "") }
        $1 == "deb" {
          $1 = "deb-src"
          i = 2
          if ($2 ~ /^\[/) { while (i < NF && $i !~ /\]$/) i++; i++ }
          if (codename == "" || index($(i + 1), codename) == 1) print
        }' "$file"
      ;;
    esac
  done | sort -u
}

# Sets up the apt configuration of its own in folder $1 (APT_FOLDER/apt.conf) with the derived
# entries, and reads their package lists; once per run of the script.
debian_source_apt=
configure_private_apt() {
  local apt=$1
  [ "$debian_source_apt" = "$apt" ] && return 0
  mkdir -p "$apt/lists/partial" "$apt/cache/archives/partial" "$apt/sources.list.d" \
    "$apt/preferences.d"
  derive_source_entries >"$apt/sources.list"
  [ -s "$apt/sources.list" ] || fail "no Debian entries found in the machine's apt sources"
  cat >"$apt/apt.conf" <<CONF
Dir::Etc::SourceList "$apt/sources.list";
Dir::Etc::SourceParts "$apt/sources.list.d";
Dir::Etc::Preferences "$apt/preferences";
Dir::Etc::PreferencesParts "$apt/preferences.d";
Dir::State::Lists "$apt/lists";
Dir::Cache "$apt/cache";
APT::Sandbox::User "root";
CONF
  APT_CONFIG=$apt/apt.conf apt-get update -qq
  debian_source_apt=$apt
}

# The versions of source package $1 that apt knows, newest first (by Debian's ordering), one
# a line; APT_CONFIG as set by the caller.
source_versions() {
  local versions=() version sorted=() placed i
  mapfile -t versions < <(apt-cache showsrc "$1" 2>/dev/null | sed -n 's/^Version: //p' | sort -u)
  for version in "${versions[@]}"; do
    placed=()
    for i in "${!sorted[@]}"; do
      if [ -n "$version" ] && dpkg --compare-versions "$version" gt "${sorted[$i]}"; then
        placed+=("$version")
        version=
      fi
      placed+=("${sorted[$i]}")
    done
    [ -n "$version" ] && placed+=("$version")
    sorted=("${placed[@]}")
  done
  [ ${#sorted[@]} -eq 0 ] || printf '%s\n' "${sorted[@]}"
}

# Fetches source package $1 into a folder of its own under $2 (the build's folder, which holds
# the apt configuration in apt/ and the sources in src/), taking the newest version (by Debian's
# ordering) whose files download; dpkg-source applies Debian's patches. Sets source_dir and
# source_version. With $3 "newest", only the newest version is taken: when its files do not
# download, it stops (fail) rather than build with an older one, unless the caller set
# PALVEX_ALLOW_OLDER_SOURCES=1 (an archive mirror that serves binaries but not the current
# security sources): then the newest that downloads is taken and source_current names the
# newer one that did not, for the build to record. source_current is empty otherwise.
fetch_source() {
  local package=$1 build=$2 which=${3:-} sorted=() version
  configure_private_apt "$build/apt"
  export APT_CONFIG=$build/apt/apt.conf
  mapfile -t sorted < <(source_versions "$package")
  [ ${#sorted[@]} -gt 0 ] || fail "apt knows no source of $package"
  source_current=
  local newest=${sorted[0]} allow_older=${PALVEX_ALLOW_OLDER_SOURCES:-}
  [ "$which" = newest ] && [ "$allow_older" != 1 ] && sorted=("$newest")
  for version in "${sorted[@]}"; do
    local target=$build/src/${package}_${version//:/_}
    rm -rf "$target"
    mkdir -p "$target"
    if (cd "$target" && apt-get source -q "$package=$version" >apt-get-source.log 2>&1); then
      source_version=$version
      [ "$which" = newest ] && [ "$version" != "$newest" ] && source_current=$newest
      source_dir=$(find "$target" -mindepth 1 -maxdepth 1 -type d -name "$package-*" | head -n 1)
      unset APT_CONFIG
      return 0
    fi
    rm -rf "$target"
    [ "$which" = newest ] && [ "$allow_older" != 1 ] &&
      fail "the current Debian source of $package ($version) does not download; stopping rather than build with an older version (PALVEX_ALLOW_OLDER_SOURCES=1 builds with the newest that downloads and says so in the site)"
    echo "$package $version: its files do not download; trying an older version"
  done
  unset APT_CONFIG
  fail "no version of $package downloads"
}
