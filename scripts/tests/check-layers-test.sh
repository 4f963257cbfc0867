#!/usr/bin/env bash
# The layer check on a small tree: includes the table allows pass, and each
# planted include against it is reported with its file and line.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
checker=$here/../check-layers
table=$here/../layers.txt
tree=$(mktemp -d "${TMPDIR:-/tmp}/zd-layers.XXXXXX")
trap 'rm -rf "$tree"' EXIT

put() { # put <file> <line>...: writes a source file of include lines
    local file=$tree/$1
    shift
    mkdir -p "$(dirname "$file")"
    printf '%s\n' "$@" >"$file"
}

# Includes the table allows.
put platform/foundation/Value.h '#pragma once' '#include <string>' '#include <unistd.h>' '#include <sys/stat.h>'
put platform/net/Interfaces.cpp '#include <net/if.h>' '#include <iconv.h>' '#include <platform/foundation/Value.h>'
put platform/net/HTTPStream.cpp '#include "platform/net/HTTPStream.h"' '#include "platform/foundation/Value.h"' '#include <curl/curl.h>'
put platform/net/HTTPStream.h '#include "platform/foundation/Value.h"'
put platform/graphics/detail/ContextImpl.h '#include <cairo.h>'
put net/NKHTTPRequest.h '#include "platform/net/HTTPStream.h"'
put core/state/DataManager.h '#include "core/database/SQLDatabase.h"'
put core/addon/ZDFormDataRequest.cpp '#include "core/state/DataManager.h"' '#include "net/NKHTTPRequest.h"'
put core/addon/tests/AddonTests.cpp '#include "tools/demo-forum/DemoForum.h"' '#include <gtest/gtest.h>'
put lattice/core/LTGlobal.h '#include "core/codecs/JSONCodec.h"' '#include "platform/foundation/Value.h"'
put lattice/views/LTView.cpp '#include "lattice/core/LTGlobal.h"' '#include "lattice/navigator/LTNavigator.h"'
put lattice/views/Local.cpp '#include "LTView.h"'
put lattice/text/LTStyledText.cpp '#include "lattice/style/LTStyle.h"' '#include "lattice/network/LTLoader.h"'
put lattice/controls/LTButton.cpp '#include "lattice/views/LTView.h"' '#include "lattice/text/LTStyledText.h"'
put lattice/web/LTWebItem.cpp '#include "lattice/tables/LTTableView.h"' '#include "lattice/controls/LTButton.h"'
put lattice/newmodule/LTNew.cpp '#include "lattice/tables/LTTableView.h"'
put lattice/views/LTView.h '#pragma once'
put charts/CHChart.cpp '#include "platform/graphics/CGContext.h"'
put screens/reading/Thread.cpp '#include "core/addon/ZDFormDataRequest.h"' '#include "charts/CHChart.h"' '#include "screens/posting/Composer.h"'
put app/main.cpp '#include "screens/reading/Thread.h"' '#include "tools/demo-forum/DemoForum.h"'
put tools/demo-forum/detail/HttpServer.h '#include <httplib.h>' '#include "platform/foundation/Value.h"'
put tools/demo-forum/tests/Json.cpp '#include <nlohmann/json.hpp>'

if ! output=$("$checker" "$tree" "$table" 2>&1); then
    echo "FAIL: a tree that follows the table was refused:" >&2
    echo "$output" >&2
    exit 1
fi

# Each planted include and the report it must bring.
plants=(
    'platform/net/Upward.cpp|#include "net/NKHTTPRequest.h"|platform/net/Upward.cpp:1: includes "net/NKHTTPRequest.h": platform/net may not use net'
    'core/state/Session.cpp|#include "core/addon/ZDFormDataRequest.h"|core/state/Session.cpp:1: includes "core/addon/ZDFormDataRequest.h": core/state may not use core/addon'
    'lattice/core/LTData.cpp|#include "core/state/DataManager.h"|lattice/core/LTData.cpp:1: includes "core/state/DataManager.h": lattice/core may not use core/state'
    'lattice/views/LTApp.cpp|#include "app/Branding.h"|lattice/views/LTApp.cpp:1: includes "app/Branding.h": lattice/views may not use app'
    'charts/CHNet.cpp|#include "net/NKHTTPRequest.h"|charts/CHNet.cpp:1: includes "net/NKHTTPRequest.h": charts may not use net'
    'core/codecs/Climb.cpp|#include "../../app/main.h"|core/codecs/Climb.cpp:1: includes "../../app/main.h": core/codecs may not use app'
    'core/state/Forum.cpp|#include "tools/demo-forum/DemoForum.h"|core/state/Forum.cpp:1: includes "tools/demo-forum/DemoForum.h": core/state may not use tools/demo-forum'
    'net/Stray.cpp|#include "NoSuchFolder/Thing.h"|net/Stray.cpp:1: includes "NoSuchFolder/Thing.h", which is no path from the project root'
    'core/codecs/Fetch.cpp|#include <curl/curl.h>|core/codecs/Fetch.cpp:1: includes <curl/curl.h>: only platform/net, bench may use it'
    'core/database/SQLDatabase.h|#include <sqlite3.h>|core/database/SQLDatabase.h:1: includes <sqlite3.h> in a public header: keep it in a source or detail/ header'
    'platform/foundation/Check.cpp|#include <gtest/gtest.h>|platform/foundation/Check.cpp:1: includes <gtest/gtest.h> outside test code'
    'tools/other/Main.cpp|#include <string>|tools/other/Main.cpp: its folder has no line in the layer table'
    'lattice/core/LTUp.cpp|#include "lattice/navigator/LTNavigator.h"|lattice/core/LTUp.cpp:1: includes "lattice/navigator/LTNavigator.h": lattice/core may not use lattice/navigator'
    'lattice/text/LTNav.cpp|#include "lattice/navigator/LTNavigator.h"|lattice/text/LTNav.cpp:1: includes "lattice/navigator/LTNavigator.h": lattice/text may not use lattice/navigator'
    'lattice/views/LTButtons.cpp|#include "lattice/controls/LTButton.h"|lattice/views/LTButtons.cpp:1: includes "lattice/controls/LTButton.h": lattice/views may not use lattice/controls'
    'lattice/tables/LTCell.cpp|#include "lattice/controls/LTButton.h"|lattice/tables/LTCell.cpp:1: includes "lattice/controls/LTButton.h": lattice/tables may not use lattice/controls'
    'lattice/popups/LTSheet.cpp|#include "lattice/web/LTWebItem.h"|lattice/popups/LTSheet.cpp:1: includes "lattice/web/LTWebItem.h": lattice/popups may not use lattice/web'
    'lattice/newmodule/LTOther.cpp|#include "lattice/compose/LTComposer.h"|lattice/newmodule/LTOther.cpp:1: includes "lattice/compose/LTComposer.h": lattice/newmodule may not use lattice/compose'
    'net/Unlisted.cpp|#include <yaml.h>|net/Unlisted.cpp:1: includes <yaml.h>, which has no line in the layer table'
    'net/UnlistedFolder.cpp|#include <json/json.h>|net/UnlistedFolder.cpp:1: includes <json/json.h>, which has no line in the layer table'
    'core/codecs/Zip.cpp|#include <zlib.h>|core/codecs/Zip.cpp:1: includes <zlib.h>: only net, platform/net, tools/demo-forum may use it'
    'lattice/text/LTJson.cpp|#include <rapidjson/document.h>|lattice/text/LTJson.cpp:1: includes <rapidjson/document.h>: only bench may use it'
    'net/Gzip.h|#include <zlib.h>|net/Gzip.h:1: includes <zlib.h> in a public header: keep it in a source or detail/ header'
    'platform/net/Angle.cpp|#include <net/NKHTTPRequest.h>|platform/net/Angle.cpp:1: includes <net/NKHTTPRequest.h>: platform/net may not use net'
    'charts/CHAngle.cpp|#include <screens/reading/Thread.h>|charts/CHAngle.cpp:1: includes <screens/reading/Thread.h>: charts may not use screens/reading'
)
app_main=$tree/app/main.h
: >"$app_main"
for plant in "${plants[@]}"; do
    IFS='|' read -r file text _ <<<"$plant"
    put "$file" "$text"
done

status=0
output=$("$checker" "$tree" "$table" 2>&1) || status=$?
failed=0
if [[ $status != 1 ]]; then
    echo "FAIL: the check exited with $status on planted includes, not 1" >&2
    failed=1
fi
for plant in "${plants[@]}"; do
    IFS='|' read -r _ _ expected <<<"$plant"
    if ! grep -qF -- "$expected" <<<"$output"; then
        echo "FAIL: not reported: $expected" >&2
        failed=1
    fi
done
reported=$(grep -c -v '^check-layers: ' <<<"$output" || true)
if [[ $reported != "${#plants[@]}" ]]; then
    echo "FAIL: ${#plants[@]} planted includes, $reported reports" >&2
    failed=1
fi
if ((failed)); then
    echo "--- the check said:" >&2
    echo "$output" >&2
    exit 1
fi
echo "$output"
