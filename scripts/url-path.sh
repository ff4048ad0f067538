# Sourced by the scripts that show pages in Chromium. url_path PATH prints PATH as the path of a
# file URL: bytes other than letters, digits and . _ ~ / - are percent-encoded.
url_path() {
  local LC_ALL=C s=$1 out="" c i
  for ((i = 0; i < ${#s}; i++)); do
    c=${s:i:1}
    case $c in
      [A-Za-z0-9._~/-]) out+=$c ;;
      *) printf -v c '%%%02X' "'$c"; out+=$c ;;
    esac
  done
  printf '%s' "$out"
}
