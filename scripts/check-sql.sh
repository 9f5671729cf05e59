#!/usr/bin/env bash
# Fails when a value is pasted into SQL text: a number or text converted with QString::number,
# .arg() or put between quotes inside a statement that holds SQL. Values are bound (":NAME");
# identifiers from fixed lists are not values and are not caught. Runs before setup, so only
# bash, grep, sed and awk.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
allow="$root/scripts/check-sql.allow"
cd "$root"

# One C++ statement per record (lines joined up to ";", "{" or "}"), with its first line.
statements() {
    awk '
        FNR == 1 { text = ""; start = 0 }
        {
            line = $0
            sub(/^[ \t]+/, "", line)
            if (line ~ /^\/\//) next
            if (text == "") start = FNR
            text = text " " line
            if (line ~ /[;{}][ \t]*(\/\/.*)?$/) {
                print FILENAME ":" start ":" text
                text = ""
            }
        }' "$@"
}

# SQL inside a string literal, and a value pasted into it.
sql='"[^"]*(SELECT |INSERT INTO|UPDATE [A-Z_]+ SET|DELETE FROM|WHERE |ORDER BY| AND | OR | IN\(|=[ ]*"|[A-Z_.]+=[ ]*$)'
paste='QString::number\(|\.arg\(|'"'"'" *\+|\+ *QStringLiteral\("'"'"'|\+ *QLatin1String\("'"'"'|QLatin1Char\('"'"'\\'"'"''"'"'\)'

# The sources of the program, or the files named.
if (($#)); then
    files=("$@")
else
    mapfile -t files < <(find app core database documents journal payments reference reports \
        platform templates -name '*.cpp' -o -name '*.h' | sort)
fi
found=$(statements "${files[@]}" | grep -E "$sql" | grep -E "$paste" || true)
# The allow-list: a flagged statement of that file that holds that text passes.
if [[ -n "$found" ]]; then
    found=$(awk -v list="$allow" '
        BEGIN {
            while ((getline entry < list) > 0) {
                if (entry == "" || entry ~ /^#/) continue
                bar = index(entry, "|")
                n++; file[n] = substr(entry, 1, bar - 1); text[n] = substr(entry, bar + 1)
            }
        }
        {
            for (i = 1; i <= n; i++)
                if (index($0, file[i] ":") == 1 && index($0, text[i]) > 0) next
            print
        }' <<<"$found")
fi
found=$(sed '/^$/d' <<<"$found")
if [[ -n "$found" ]]; then
    echo "A value is pasted into SQL; bind it as a parameter (:NAME) instead:" >&2
    sed -E 's/^([^:]+:[0-9]+):[ ]*(.{0,160}).*/  \1: \2/' <<<"$found" >&2
    exit 1
fi
echo "check-sql: no value pasted into SQL"
