# Shared by the tests that read the program's tray item as a
# StatusNotifierItem host reads it over the session bus (sourced, not run):
# read_status_notifier_item.py and checks over what it reads. The sourcing
# library defines in_session, which runs a command on the test's session
# bus (as the desktop's user where that is another).

ITEM_READER="$PEAKWELL_SOURCE_DIR/tests/ui/wayland/read_status_notifier_item.py"

# What a host reads of the item (JSON), or what a host's call answers.
read_item() { in_session /usr/bin/python3 "$ITEM_READER" "$@"; }

item_registered() { read_item >/dev/null 2>&1; }

# A value of the item read now: a Python expression over `item`.
item_value() {  # expression
    read_item | python3 -c 'import json, sys; item = json.load(sys.stdin); print(eval(sys.argv[1]))' "$1"
}

# The item read once, for the checks below.
read_item_once() {
    read_item >"$SANDBOX_DIR/item.json" || fail "the host could not read the item"
}

value() {  # expression over the item last read
    python3 -c 'import json, sys; item = json.load(open(sys.argv[2])); print(eval(sys.argv[1]))' "$1" "$SANDBOX_DIR/item.json"
}

expect() {  # expression expected what
    local got
    got=$(value "$1")
    [ "$got" = "$2" ] || fail "$3: expected «$2», read «$got»"
}

# Rows as a host shows them, in order: "label:checked" for a checkable
# row, the label alone for another, "-" for a separator (spaces in labels
# become "_").
rows() {  # expression for a list of rows
    value "' '.join('-' if r['type'] == 'separator' else r['label'].replace(' ', '_') + (':' + str(r['checked']) if r.get('toggle') == 'checkmark' else '') for r in $1 if r['visible'])"
}

expect_rows() {  # expression expected what
    local got
    got=$(rows "$1")
    [ "$got" = "$2" ] || fail "$3: expected
  $2
read
  $got"
}

# The status line (the menu's first row) and the opacity submenu's rows.
STATUS_ROW='item["menu"][0]'
OPACITY_ROWS='[r for r in item["menu"] if r["label"] == "Viewer Opacity"][0]["rows"]'
# The menu below the status line with the program's start-up states.
MENU_ROWS="- Show_Viewer:True Show_Meters_in_Menu_Bar:True - Always_on_Top:False Viewer_Opacity - Share_Meters_with_Mobile:False Connection_Settings… Connection_Help - Quit"

# Chooses a row as a host's menu does ("clicked"), then reads the item again.
choose() {  # label
    read_item click "$1" || fail "could not choose «$1»"
    sleep 0.3
    read_item_once
}

# Whether the row with this label is checked (True or False) in the item last read.
row_checked() {  # label
    value "[r for r in item['menu'] + $OPACITY_ROWS if r['label'] == '$1'][0]['checked']"
}

expect_row() {  # label True|False
    local got
    got=$(row_checked "$1")
    [ "$got" = "$2" ] || fail "«$1»: expected checked $2, read $got"
}

status_is() { [ "$(item_value "$STATUS_ROW[\"label\"]")" = "$1" ]; }
