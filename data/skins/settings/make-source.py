#!/usr/bin/env python3
# Writes the settings program's skin source, settings.xml beside this script: every form and
# template in two layouts (176x180 and 240x266), the drop-down form and the kinds. The
# pictures it lists are those the art set draws:
#   build/tools/art/bellwick-art settings ART && python3 make-source.py ART > settings.xml
# Change the skin here, not in settings.xml.
import sys

TEXT = "#1D232C"
MUTED = "#6B7480"
ACCENT = "#1F56B5"
WHITE = "#FFFFFF"
GREY = "#9AA3AF"

out = []


def w(s=""):
    out.append(s)


def pic(name):
    return f'    <picture name="{name}" file="art/{name}.png" double="art/{name}@2x.png"/>'


def look(name, picture=None, insets=None, font=None, colour=None, middle="stretch"):
    a = f'<look name="{name}"'
    if picture:
        a += f' picture="{picture}"'
        if insets:
            a += f' insets="{insets}"'
        a += f' middle="{middle}"'
    if font:
        a += f' font="{font}"'
    if colour:
        a += f' colour="{colour}"'
    return a + "/>"


def s(name, value):
    return f'<string name="{name}" value="{value}"/>'


def i(name, value):
    return f'<integer name="{name}" value="{value}"/>'


def p(name, x, y):
    return f'<point name="{name}" x="{x}" y="{y}"/>'


def c(name, value):
    return f'<colour name="{name}" value="{value}"/>'


def pc(name, ref, insets=None, middle="stretch"):
    a = f'<picture name="{name}" ref="{ref}"'
    if insets:
        a += f' insets="{insets}" middle="{middle}"'
    return a + "/>"


def f(name, ref):
    return f'<font name="{name}" ref="{ref}"/>'


def control(name, cls, box=None, ax=None, ay=None, props=(), indent="    "):
    cl = f' class="{cls}"' if cls else ""
    if not box and not props and not ax and not ay:
        w(f'{indent}<control name="{name}"{cl}/>')
        return
    w(f'{indent}<control name="{name}"{cl}>')
    if box:
        x, y, wd, ht = box
        w(f"{indent}  " + p("Position", x, y))
        w(f"{indent}  " + p("Size", wd, ht))
    if ax:
        w(f"{indent}  " + s("AnchorX", ax))
    if ay:
        w(f"{indent}  " + s("AnchorY", ay))
    for prop in props:
        w(f"{indent}  " + prop)
    w(f"{indent}</control>")


def xc(text, indent="    "):
    w(f"{indent}<!-- {text} -->")


def kind(name, cls, props):
    w(f'  <kind name="{name}" class="{cls}">')
    for prop in props:
        w("    " + prop)
    w("  </kind>")
    w()


# ---- looks shared by many controls

def label_props(text, align="LEFT", font="text", colour=MUTED):
    return [look("Normal", font=font, colour=colour), c("Disabled", GREY), s("Text", text), s("HAlignment", align),
            i("Ellipsis", 1)]


def check_props(text, order):
    ins = "20 0 1 0"
    return [p("BorderMin", 24, 0),
            look("Normal", "check_off", ins, "text", TEXT),
            look("NormalFocus", "check_off_focus", ins, "text", ACCENT),
            look("Disabled", "check_off", ins, "text", GREY),
            look("CheckedNormal", "check_on", ins, "text", TEXT),
            look("CheckedNormalFocus", "check_on_focus", ins, "text", ACCENT),
            look("CheckedDisabled", "check_on", ins, "text", GREY),
            pc("Focus", "focus", "6 6 6 6"),
            s("Text", text), s("HAlignment", "LEFT"), s("Action", "BUTTON_NO_MENU"), i("TabOrder", order)]


def text_button_props(text, order):
    ins = "6 6 6 6"
    return [look("Normal", "button", ins, "bold", TEXT),
            look("NormalFocus", "button_focus", ins, "bold", ACCENT),
            look("Pressed", "button_pressed", ins, "bold", WHITE),
            look("Disabled", "button_disabled", ins, "bold", GREY),
            s("Text", text), s("Action", "BUTTON_NO_MENU"), i("TabOrder", order)]


def face_props(face, order=None, insets=None):
    # Faces are drawn at the control's size; the insets keep their glyphs from stretching
    # where a layout makes the button wider.
    props = [look("Normal", f"face_{face}", insets),
             look("NormalFocus", f"face_{face}_focus", insets),
             look("Pressed", f"face_{face}_pressed", insets),
             look("Disabled", f"face_{face}_disabled", insets),
             s("Action", "BUTTON_NO_MENU")]
    if order is not None:
        props.append(i("TabOrder", order))
    return props


def event_props(event, disabled=None):
    on = f"event_{event}_on"
    off = f"event_{event}"
    props = []
    for state in ("Normal", "NormalFocus", "Pressed", "Disabled"):
        props.append(look(state, disabled if disabled and state == "Disabled" else off))
        props.append(look("Checked" + state, disabled if disabled and state == "Disabled" else on))
    return props + [s("Action", "BUTTON_NO_MENU")]


def row_looks(selected_font="bold", font="text"):
    return [look("ItemNormal", "row", "1 1 1 1", font, TEXT),
            look("ItemHighlight", "row_highlighted", "1 1 1 1", font, TEXT),
            look("ItemSelection", "row_selected", "1 1 1 1", selected_font, WHITE),
            look("ItemSelectionHighlight", "row_selected_highlighted", "1 1 1 1", selected_font, WHITE)]


def scroll_props():
    return [s("KindScroll", "KindVScroll"), s("KindHScroll", "KindHScroll"), i("ScrollWidth", 12),
            p("ScrollBorderMin", 1, 1), p("ScrollBorderMax", 1, 1)]


def combo_props(order, drop_height):
    return [pc("Background", "edit", "4 4 4 4"), pc("Focus", "field_focus", "4 4 4 4"), i("ButtonWidth", 20),
            p("DropdownSize", 0, drop_height), s("DropdownForm", "TplDropList"), s("ButtonKind", "KindComboButton"),
            s("EditKind", "KindComboText"), s("ListKind", "KindComboList"), i("TabOrder", order)]


def form_start(name, size, variant_of=None, background="page", start=3):
    v = f' variant-of="{variant_of}"' if variant_of else ""
    w(f'  <form name="{name}"{v}>')
    w("    " + p("Size", size[0], size[1]))
    if start is not None:
        w("    " + i("StartPosition", start))
    if background:
        ins = {"page": "1 1 1 1", "tab_page": "2 2 2 2", "dropdown": "2 2 2 2", "panel": "6 6 6 6"}[background]
        w("    " + pc("Background", background, ins))


def caption(text):
    # Gives the window its title.
    control("btnCaption", "Button", props=[s("Text", text), s("Action", "CAPTION")])
    w('    <auto name="btnCaption" class="Auto.Button"/>')


def autos(*names, cls="Auto.Frame"):
    for n in names:
        w(f'    <auto name="{n}" class="{cls}"/>')


def form_end():
    w("  </form>")
    w()


# ---- the layouts; L.large is the 240 x 266 one

class Layout:
    def __init__(self, large):
        self.large = large
        self.W = 240 if large else 176
        self.H = 266 if large else 180
        self.suffix = "Qvga" if large else ""
        self.row = 24 if large else 20     # a field's height
        self.gap = 8 if large else 3        # between rows


def name_of(L, base):
    return base + L.suffix


def variant(L, base):
    return base if not L.large else None


def form_main(L):
    W, H = L.W, L.H
    form_start(name_of(L, "FormMain"), (W, H), base_of(L, "FormMain"))
    control("menu", None)
    caption("ttlSettings")
    item = H // 5
    xc("Five rows fill the form; the larger layout takes larger icons and captions. Even rows")
    xc("that are not selected show the stripe \"ItemNormalOde\".")
    big = "_large" if L.large else ""
    font = "menuLarge" if L.large else "bold"
    control("listOptions", "List", (0, 0, W, H), "BOTH_SIDE", "BOTH_SIDE", [
        i("ItemHeight", item),
        look("ItemNormal", "row", "1 1 1 1", font, TEXT),
        look("ItemHighlight", "row_highlighted", "1 1 1 1", font, TEXT),
        look("ItemSelection", "row_selected", "1 1 1 1", font, WHITE),
        look("ItemSelectionHighlight", "row_selected_highlighted", "1 1 1 1", font, WHITE),
        pc("ItemNormalOde", "row_stripe", "1 1 1 1"),
        pc("pReminder", "menu_alarms" + big), pc("pSkin", "menu_skin" + big), pc("pTime", "menu_clock" + big),
        pc("pSignal", "menu_sound" + big), pc("pPreference", "menu_preferences" + big),
        *scroll_props(), i("TabOrder", 1)])
    form_end()


def base_of(L, base):
    return base if L.large else None


def form_schedule(L):
    W, H = L.W, L.H
    form_start(name_of(L, "FormSchedule"), (W, H), base_of(L, "FormSchedule"))
    control("menu", None)
    caption("mitReminders")
    control("tab", "Tab", (0, 0, W, H), "BOTH_SIDE", "BOTH_SIDE", [
        s("FormTemplate", "TplScheduleTabs"), s("KindGrid", "KindTabHeader"), s("KindMin", "KindTabLeft"),
        s("KindMax", "KindTabRight"), i("HeaderHeight", 22), i("ButtonWidth", 14), i("TextBorder", 10),
        i("TabOrder", 1)])
    form_end()
    # The pages below the header.
    form_start(name_of(L, "TplScheduleTabs"), (W, H), base_of(L, "TplScheduleTabs"), background=None, start=None)
    for page, text, tpl in (("tabDay", "pageDay", "TplScheduleDay"), ("tabWeek", "pageWeek", "TplScheduleWeek"),
                            ("tabMonth", "pageMonth", "TplScheduleMonth")):
        control(page, "TabPage", (0, 22, W, H - 22), "BOTH_SIDE", "BOTH_SIDE",
                [s("Text", text), s("FormTemplate", tpl)])
    form_end()
    PH = H - 22
    head = 26 if L.large else 22
    bs = 22
    # Day page: the date with the calendar button, the day's times, the selected alarm.
    form_start(name_of(L, "TplScheduleDay"), (W, PH), base_of(L, "TplScheduleDay"), background="tab_page", start=None)
    control("frmCaption", "Frame", (6, 2, W - 6 - bs - 6, head), "BOTH_SIDE", None,
            [look("Normal", font="bold", colour=TEXT), s("HAlignment", "LEFT"), i("Ellipsis", 1)])
    control("btnCalendar", "Button", (W - bs - 4, 2 + (head - bs) // 2, bs, bs), "MAX_SIDE", None,
            face_props("calendar"))
    lw = 76 if L.large else 66
    top = head + 4
    control("listTimes", "List", (4, top, lw, PH - top - 4), None, "BOTH_SIDE", [
        pc("Normal", "list", "3 3 3 3"), p("BorderMin", 1, 1), p("BorderMax", 1, 1),
        i("ItemHeight", 24 if L.large else 20), *row_looks("bold", "bold"),
        pc("ItemNormalOde", "row_stripe", "1 1 1 1"), *scroll_props(), i("TabOrder", 1)])
    dx = 4 + lw + 6
    dw = W - dx - 6
    tall = 34 if L.large else 28
    control("frmTime", "Frame", (dx, top, dw, tall), "BOTH_SIDE", None,
            [look("Normal", font="huge", colour=ACCENT), s("HAlignment", "LEFT")])
    nh = 52 if L.large else 40
    control("frmName", "Frame", (dx, top + tall + 2, dw, nh), "BOTH_SIDE", None,
            [look("Normal", font="text", colour=TEXT), s("HAlignment", "LEFT"), s("VAlignment", "TOP"),
             i("Wrap", 1), i("Ellipsis", 1)])
    ey = top + tall + 2 + nh + 6
    for n, (ctl, ev) in enumerate((("btnSignal", "signal"), ("btnTime", "time"))):
        control(ctl, "CheckBox", (dx + n * 26, ey, 20, 20), None, None, event_props(ev))
    xc("The memo flag can be set only where there is a memo; without one it shows as missing.")
    control("btnNote", "CheckBox", (dx + 2 * 26, ey, 20, 20), None, None,
            event_props("note", disabled="event_note_none"))
    form_end()
    # Week page: the week with a time line per day.
    if not L.large:
        xc("The week page: a time line per day, the selected day's line in blue on a light", "  ")
        xc("selection, so that its marks stay in view.", "  ")
    form_start(name_of(L, "TplScheduleWeek"), (W, PH), base_of(L, "TplScheduleWeek"), background="tab_page",
               start=None)
    nav_page(L, W, head, bs)
    tl = "timeline_wide" if L.large else "timeline"
    lab = "timelabel_wide" if L.large else "timelabel"
    control("listAlarms", "Grid", (4, top, W - 8, PH - top - 4), "BOTH_SIDE", "BOTH_SIDE", [
        pc("Normal", "list", "3 3 3 3"), p("BorderMin", 1, 1), p("BorderMax", 1, 1),
        look("HeaderNormal", font="bold", colour=TEXT),
        look("ItemNormal", "row", "1 1 1 1", "text", TEXT),
        look("ItemHighlight", "row", "1 1 1 1", "text", TEXT),
        look("ItemSelection", "row_highlighted", "1 1 1 1", "bold", TEXT),
        look("ItemSelectionHighlight", "row_highlighted", "1 1 1 1", "bold", TEXT),
        pc("TimeLine", tl), pc("TimeLineSelected", tl + "_selected"),
        pc("TimeLabel", lab), pc("TimeLabelSelected", lab + "_selected"), *scroll_props(), i("TabOrder", 1)])
    form_end()
    # Month page: weekdays down, weeks across.
    if not L.large:
        xc("The month page: a day with alarms is tinted, the selected day ringed in blue (so", "  ")
        xc("that its own text colour stays readable), today marked in its corner.", "  ")
    form_start(name_of(L, "TplScheduleMonth"), (W, PH), base_of(L, "TplScheduleMonth"), background="tab_page",
               start=None)
    nav_page(L, W, head, bs)
    control("listAlarms", "Grid", (4, top, W - 8, PH - top - 4), "BOTH_SIDE", "BOTH_SIDE", [
        pc("Normal", "list", "3 3 3 3"), p("BorderMin", 1, 1), p("BorderMax", 1, 1),
        look("ItemNormal", None, None, "text", TEXT),
        look("ItemSelection", "cell_selected", "4 4 4 4", "bold", ACCENT),
        look("ItemSelectionHighlight", "cell_selected", "4 4 4 4", "bold", ACCENT),
        look("HeaderNormal", font="bold", colour=TEXT),
        look("ItemNormalEx", "cell_alarm", "4 4 6 6", "bold", "#8A3D00"),
        pc("ItemSelectedEx", "cell_alarm_selected", "4 4 6 6"), pc("today", "cell_today", "0 0 9 9"),
        c("ColorDisabled", "#B5BCC6"), *scroll_props(), i("TabOrder", 1)])
    form_end()


def nav_page(L, W, head, bs):
    y = 2 + (head - bs) // 2
    control("btnPrev", "Button", (4, y, bs, bs), None, None, face_props("prev"))
    control("frmCaption", "Frame", (4 + bs + 4, 2, W - 2 * (bs + 8), head), "BOTH_SIDE", None,
            [look("Normal", font="bold", colour=TEXT), s("HAlignment", "CENTER"), i("Ellipsis", 1)])
    control("btnNext", "Button", (W - bs - 4, y, bs, bs), "MAX_SIDE", None, face_props("next"))


def form_alarm(L):
    W, H = L.W, L.H
    form_start(name_of(L, "FormAlarm"), (W, H), base_of(L, "FormAlarm"))
    control("menu", None)
    caption("ttlAlarm")
    r, g = L.row, (5 if L.large else 2)
    lx, lw = 4, (60 if L.large else 48)
    fx = lx + lw + 2
    fw = W - fx - 4
    y = 4 if L.large else 2
    rows = {}
    for key in ("Date", "Time", "Repeat", "Name"):
        rows[key] = y
        y += r + g
    for key, text in (("Date", "lblDate"), ("Time", "lblTime"), ("Repeat", "lblRepeat"), ("Name", "lblName")):
        control("lbl" + key, "Frame", (lx, rows[key], lw, r), None, None, label_props(text))
    control("frmDate", "Panel", (fx, rows["Date"], fw, r), "BOTH_SIDE", None,
            [s("FormTemplate", "TplSelectDate"), i("TabOrder", 1)])
    nw = 64 if L.large else 54
    control("pnlHour", "Panel", (fx, rows["Time"], nw, r), None, None,
            [s("FormTemplate", "TplNumeric"), i("TabOrder", 2)])
    # The colon's line is a pixel taller than the small layout's row: it stands a pixel
    # over the row on both sides, centred as the numbers are.
    control("lblColon", "Frame", (fx + nw, rows["Time"] - 1, 8, r + 2), None, None,
            [look("Normal", font="huge", colour=TEXT), s("Text", "txtTimeSeparator")])
    control("pnlMinute", "Panel", (fx + nw + 8, rows["Time"], nw, r), None, None,
            [s("FormTemplate", "TplNumeric"), i("TabOrder", 3)])
    control("cmbPerodicity", "DropDown", (fx, rows["Repeat"], fw, r), "BOTH_SIDE", None, combo_props(4, 84))
    control("editName", "Edit", (fx, rows["Name"], fw, r), "BOTH_SIDE", None, [
        look("Normal", "edit", "4 4 4 4", "text", TEXT), look("Highlighted", "edit", "4 4 4 4"),
        look("NormalFocused", "edit_focus", "4 4 4 4"), look("HighlightedFocused", "edit_focus", "4 4 4 4"),
        look("Disabled", "edit_disabled", "4 4 4 4", "text", GREY),
        look("Selection", "selection", "1 1 1 1", colour=WHITE), c("SelectionFocused", WHITE),
        p("BorderMin", 5, 2), p("BorderMax", 5, 2), s("Text", "txtAlarmName"), i("TabOrder", 5)])
    ch = 20
    y += 2 if L.large else 0
    for n, (ctl, text) in enumerate((("chkSignal", "chkSignal"), ("chkTime", "chkTime"), ("chkPause", "chkPause"))):
        control(ctl, "CheckBox", (4, y, W - 8, ch), "BOTH_SIDE", None, check_props(text, 6 + n))
        y += ch + (2 if L.large else 0)
    ah = 30
    control("panelAudio", "Panel", (0, H - ah, W, ah), "BOTH_SIDE", "MAX_SIDE",
            [s("FormTemplate", "TplAudio"), i("TabOrder", 9)])
    autos("lblDate", "lblTime", "lblRepeat", "lblName", "lblColon")
    form_end()
    # The memo panel: the state on the left, then record, play and stop.
    if not L.large:
        xc("The memo panel: its state on the left, then record, play and stop.", "  ")
    form_start(name_of(L, "TplAudio"), (W, ah), base_of(L, "TplAudio"), background="panel", start=None)
    control("btnState", "MultiState", (6, 3, 24, 24), None, None,
            [look(f"State{n}{st}", pic) for n, pic in enumerate(("memo_none", "memo_present", "memo_recording"))
             for st in ("Normal", "Disabled")] + [s("Action", "BUTTON_NO_MENU")])
    bw = 40
    x0 = W - 3 * (bw + 6) - 2
    for n, (ctl, face_name) in enumerate((("btnRecord", "record"), ("btnPlay", "play"), ("btnStop", "stop"))):
        control(ctl, "Button", (x0 + n * (bw + 6), 2, bw, 26), "MAX_SIDE", None, face_props(face_name, n + 1))
    if L.large:
        control("lblMemo", "Frame", (34, 3, x0 - 36, 24), "BOTH_SIDE", None, label_props("lblMemo"))
        autos("lblMemo")
    form_end()
    # The two small templates have one layout: both would fit the small screen, where the
    # larger would win the form choice, so they stretch instead.
    if not L.large:
        template_select_date(fw, r)
        template_numeric(nw, r)


def template_select_date(width, height):
    # The date of the alarm editor: the date, and the calendar beside it.
    form_start("TplSelectDate", (width, height), None, background=None, start=None)
    frame_ins = [p("BorderMin", 6, 0), p("BorderMax", 4, 0), s("HAlignment", "LEFT"), i("Ellipsis", 1)]
    control("frmText", "Frame", (0, 0, width - height - 2, height), "BOTH_SIDE", "BOTH_SIDE",
            [look("Normal", "edit", "4 4 4 4", "text", TEXT), *frame_ins])
    control("frmTextHighlighted", "Frame", (0, 0, width - height - 2, height), "BOTH_SIDE", "BOTH_SIDE",
            [look("Normal", "edit_focus", "4 4 4 4", "text", ACCENT), *frame_ins])
    control("btnSelect", "Button", (width - height, 0, height, height), "MAX_SIDE", "BOTH_SIDE",
            face_props("calendar", None, "6 6 6 6"))
    form_end()


def template_numeric(width, height):
    # The two-digit number field with its minus and plus buttons.
    form_start("TplNumeric", (width, height), None, background=None, start=None)
    bw = 18
    control("btnDecrease", "Button", (0, 0, bw, height), None, "BOTH_SIDE", face_props("minus", None, "6 6 6 6"))
    control("editText", "Frame", (bw, 0, width - 2 * bw, height), "BOTH_SIDE", "BOTH_SIDE", [
        look("Normal", "number", "4 4 4 4", "bold", TEXT), pc("NormalFocused", "number_focus", "4 4 4 4"),
        pc("Selection", "digit_selection", "2 4 2 4"), c("Selection", TEXT), c("SelectionFocused", ACCENT)])
    control("btnIncrease", "Button", (width - bw, 0, bw, height), "MAX_SIDE", "BOTH_SIDE",
            face_props("plus", None, "6 6 6 6"))
    form_end()


def form_message(L):
    W, H = L.W, L.H
    form_start(name_of(L, "FormMessageAlarmAction"), (W, H), base_of(L, "FormMessageAlarmAction"))
    control("MenuMain", None)
    xc("The caption goes to the title bar; the button itself draws nothing.")
    control("btnCaption", "Button", props=[s("Action", "CAPTION")])
    rh = 26 if L.large else 22
    tw = 86 if L.large else 70
    # The alarm as a card at the bottom, the question above it taking the rest. The larger
    # card shows the repetition beside the time and the alarm's flags below the subject; the
    # small one has no room beside the time for the longest repetitions ("Monthly on the
    # 31st"), so there the flags stand beside the time and the repetition has a row of its own.
    ch = 2 * rh + 34 if L.large else 3 * rh + 6
    cy = H - 6 - ch
    control("frmText", "Frame", (8, 6, W - 16, cy - 12), "BOTH_SIDE", "BOTH_SIDE",
            [look("Normal", font="text", colour=TEXT), s("HAlignment", "LEFT"), s("VAlignment", "TOP"),
             i("Wrap", 1), i("Ellipsis", 1)])
    control("pnlCard", "Frame", (6, cy, W - 12, ch), "BOTH_SIDE", "MAX_SIDE", [pc("Normal", "panel", "6 6 6 6")])
    control("frmTime", "Frame", (12, cy + 4, tw, rh), None, "MAX_SIDE",
            [look("Normal", font="huge", colour=ACCENT), s("HAlignment", "LEFT"), i("ZOrder", 1)])
    if L.large:
        period_box = (12 + tw, cy + 4, W - 24 - tw, rh)
        subject_y = cy + 4 + rh
        ex, ey, eax = 12, cy + 4 + 2 * rh + 2, None
    else:
        period_box = (12, cy + 4 + rh, W - 24, rh - 2)
        subject_y = cy + 4 + 2 * rh - 2
        ex, ey, eax = W - 12 - (2 * 26 + 20), cy + 4 + (rh - 20) // 2, "MAX_SIDE"
    control("frmPeriodicity", "Frame", period_box, "BOTH_SIDE", "MAX_SIDE",
            [look("Normal", font="text", colour=MUTED), s("HAlignment", "RIGHT" if L.large else "LEFT"),
             i("Ellipsis", 1), i("ZOrder", 1)])
    control("frmSubject", "Frame", (12, subject_y, W - 24, rh - 2), "BOTH_SIDE", "MAX_SIDE",
            [look("Normal", font="bold", colour=TEXT), s("HAlignment", "LEFT"), i("Ellipsis", 1), i("ZOrder", 1)])
    for n, (ctl, ev) in enumerate((("btnSignal", "signal"), ("btnTime", "time"), ("btnNote", "note"))):
        control(ctl, "CheckBox", (ex + n * 26, ey, 20, 20), eax, "MAX_SIDE", event_props(ev) + [i("ZOrder", 1)])
    control("btnNoteNone", "CheckBox", (ex + 2 * 26, ey, 20, 20), eax, "MAX_SIDE",
            [look(st, "event_note_none") for st in ("Normal", "Disabled", "CheckedNormal", "CheckedDisabled")] +
            [s("Action", "BUTTON_NO_MENU"), i("ZOrder", 1)])
    autos("pnlCard")
    form_end()


def form_calendar(L):
    W, H = L.W, L.H
    form_start(name_of(L, "FormCalendar"), (W, H), base_of(L, "FormCalendar"))
    control("menu", None)
    caption("ttlCalendar")
    control("calendar", "DateTime", (2, 2, W - 4, H - 4), "BOTH_SIDE", "BOTH_SIDE", [
        s("Appearance", "Calendar"), c("Background", WHITE), c("TitleBackground", "#2F6FD6"), c("Text", TEXT),
        c("TitleText", WHITE), i("TabOrder", 1)])
    form_end()


def form_preference(L):
    W, H = L.W, L.H
    form_start(name_of(L, "FormPreference"), (W, H), base_of(L, "FormPreference"))
    control("menu", None)
    caption("mitPreference")
    ch = 20
    y = 8 if L.large else 4
    control("btnShow", "CheckBox", (4, y, W - 8, ch), "BOTH_SIDE", None, check_props("btnShow", 1))
    y += ch + (8 if L.large else 4)
    control("btnTell", "CheckBox", (4, y, W - 8, ch), "BOTH_SIDE", None, check_props("btnTell", 2))
    y += ch + (14 if L.large else 8)
    control("lblVolume", "Frame", (6, y, W - 12, 18), "BOTH_SIDE", None, label_props("lblVolume"))
    y += 18
    control("ctrlVolume", "Track", (6, y, W - 12, 20), "BOTH_SIDE", None, [
        pc("Background", "slider", "6 0 6 0"), pc("Progress", "slider_fill", "6 0 6 0"), pc("Track", "slider_thumb"),
        pc("TrackDisabled", "slider_thumb_disabled"), i("Orientation", 3), i("TrackSize", 20), i("TabOrder", 3)])
    autos("lblVolume")
    form_end()


def form_signal(L):
    W, H = L.W, L.H
    form_start(name_of(L, "FormSignal"), (W, H), base_of(L, "FormSignal"))
    control("menu", None)
    caption("mitAlarm")
    bottom = 46 if L.large else 40
    control("listFiles", "Panel", (4, 4, W - 8, H - 8 - bottom), "BOTH_SIDE", "BOTH_SIDE",
            [s("FormTemplate", "TplFileBrowser"), i("TabOrder", 1)])
    y = H - bottom - 2
    control("btnIndicator", "CheckBox", (4, y, W - 8, 20), "BOTH_SIDE", "MAX_SIDE",
            check_props("btnIndicator", 2))
    control("frmFile", "Frame", (6, y + 22, W - 12, 18), "BOTH_SIDE", "MAX_SIDE",
            [look("Normal", font="bold", colour=ACCENT), s("HAlignment", "LEFT"), i("Ellipsis", 1)])
    form_end()
    fw, fh = W - 8, H - 8 - bottom
    form_start(name_of(L, "TplFileBrowser"), (fw, fh), base_of(L, "TplFileBrowser"), background=None, start=None)
    control("lstFiles", "FileList", (0, 0, fw, fh), "BOTH_SIDE", "BOTH_SIDE", [
        pc("Normal", "list", "3 3 3 3"), p("BorderMin", 1, 1), p("BorderMax", 1, 1),
        i("ItemHeight", 22 if L.large else 20), i("IconWidth", 22),
        pc("IconUp", "icon_up"), pc("IconFolder", "icon_folder"), pc("IconFile", "icon_file"),
        pc("IconAudio", "icon_audio"), pc("IconImage", "icon_image"), pc("IconQEL", "icon_file"),
        pc("IconKMZ", "icon_file"), *row_looks(), *scroll_props(), i("TabOrder", 1)])
    form_end()


def form_skin(L):
    W, H = L.W, L.H
    form_start(name_of(L, "FormSkin"), (W, H), base_of(L, "FormSkin"))
    control("menu", None)
    caption("mitSkin")
    r = L.row
    y = 6 if L.large else 2
    control("lblSkin", "Frame", (6, y, W - 12, 16), "BOTH_SIDE", None, label_props("lblSkin"))
    y += 16
    control("cmbSkin", "DropDown", (4, y, W - 8, r), "BOTH_SIDE", None, combo_props(1, 100))
    y += r + (8 if L.large else 4)
    control("lblLanguage", "Frame", (6, y, W - 12, 16), "BOTH_SIDE", None, label_props("lblLanguage"))
    y += 16
    control("cmbLanguage", "DropDown", (4, y, W - 8, r), "BOTH_SIDE", None, combo_props(2, 100))
    y += r + (8 if L.large else 4)
    control("frmPreview", "Frame", (4, y, W - 8, H - y - 4), "BOTH_SIDE", "BOTH_SIDE",
            [look("Normal", font="text", colour=MUTED)])
    autos("lblSkin", "lblLanguage")
    form_end()


def form_time(L):
    W, H = L.W, L.H
    form_start(name_of(L, "FormTime"), (W, H), base_of(L, "FormTime"))
    control("menu", None)
    caption("mitVoiceClock")
    r = L.row
    th = 30 if L.large else 26
    bw = 64 if L.large else 56
    control("frmTime", "Frame", (6, 2, W - bw - 16, th), "BOTH_SIDE", None,
            [look("Normal", font="huge", colour=ACCENT), s("HAlignment", "LEFT")])
    control("btnTest", "Button", (W - bw - 4, 2 + (th - r) // 2, bw, r), "MAX_SIDE", None,
            text_button_props("btnTest", 2))
    y = 2 + th + (6 if L.large else 2)
    lw = 56 if L.large else 50
    control("lblScript", "Frame", (6, y, lw - 2, r), None, None, label_props("lblScript"))
    control("cmbScript", "DropDown", (4 + lw, y, W - lw - 8, r), "BOTH_SIDE", None, combo_props(1, 84))
    y += r + (8 if L.large else 4)
    control("pnlAnnounce", "Panel", (0, y, W, H - y), "BOTH_SIDE", "BOTH_SIDE",
            [s("FormTemplate", "TplAnnounce"), i("TabOrder", 3)])
    autos("lblScript")
    form_end()
    PH = H - y
    form_start(name_of(L, "TplAnnounce"), (W, PH), base_of(L, "TplAnnounce"), background=None, start=None)
    ch = 20
    g = 6 if L.large else 3
    y = 0
    control("btnAnnounce", "CheckBox", (4, y, W - 8, ch), "BOTH_SIDE", None, check_props("btnAnnounce", 1))
    y += ch + g
    for n, (lbl, text, ctl) in enumerate((("lblEvery", "lblEvery", "cmbPeriodicity"), ("lblFrom", "lblFrom", "timeFrom"),
                                          ("lblTo", "lblTo", "timeTo"))):
        control(lbl, "Frame", (6, y, lw - 2, r), None, None, label_props(text))
        control(ctl, "DropDown", (4 + lw, y, W - lw - 8, r), "BOTH_SIDE", None, combo_props(2 + n, 84))
        y += r + g
    control("btnWorkDays", "CheckBox", (4, y, W - 8, ch), "BOTH_SIDE", None, check_props("btnWorkDays", 5))
    autos("lblEvery", "lblFrom", "lblTo")
    form_end()


def form_droplist():
    # The combo boxes' drop-down window; its list comes from the kind KindComboList.
    form_start("TplDropList", (120, 84), None, background="dropdown", start=None)
    xc("The combo boxes' drop-down; its list is the kind KindComboList. It is a window of its")
    xc("own while it is open, so it carries a title.")
    caption("ttlChoose")
    form_end()


def header():
    w('<?xml version="1.0" encoding="UTF-8"?>')
    w("<!-- The settings program's skin. Every form and the larger templates come in two layouts:")
    w("     for the 176 x 180 work area of the small Smartphone and, as the variant \"...Qvga\",")
    w("     for the 240 x 266 work area of the QVGA screens (also shown doubled on 480 x 640).")
    w("     Templates are chosen by the work area too, so the small ones (the date, the number")
    w("     field, the drop-down) have one layout that stretches: a larger variant would fit the")
    w("     small screen as well and win there. Anchors stretch each layout to the work area it")
    w("     gets. Template names begin with \"Tpl\" and kind names with \"Kind\", so that no")
    w("     form name begins with another and no language key can be taken for one. Every")
    w("     \"Text\" is a language key. The art is drawn by bellwick-art's \"settings\" set. -->")
    w('<skin engine="settings" kind="BellwickSettings" devices="">')
    w("  <sizes>")
    w('    <size width="176" height="220" dpi="96"/>')
    w('    <size width="240" height="320" dpi="96"/>')
    w("  </sizes>")
    w("  <fonts>")
    w('    <font id="text" size="9" face="Tahoma"/>')
    w('    <font id="bold" size="9" bold="1" face="Tahoma"/>')
    w('    <font id="menuLarge" size="11" bold="1" face="Tahoma"/>')
    w('    <font id="title" size="10" bold="1" face="Tahoma"/>')
    w('    <font id="huge" size="14" bold="1" face="Tahoma"/>')
    w("  </fonts>")


def main(art_folder):
    import os
    header()
    names = sorted(n[:-4] for n in os.listdir(art_folder) if n.endswith(".png") and not n.endswith("@2x.png"))
    w("  <pictures>")
    for n in names:
        w(pic(n))
    w("  </pictures>")
    w()
    for L in (Layout(False), Layout(True)):
        for build in (form_main, form_schedule, form_alarm, form_message, form_calendar, form_preference, form_signal,
                      form_skin, form_time):
            build(L)
    form_droplist()
    kinds()
    w("</skin>")


def kinds():
    kind("KindComboList", "List", [
        p("Position", 1, 1), p("Size", 118, 82), s("AnchorX", "BOTH_SIDE"), s("AnchorY", "BOTH_SIDE"),
        i("ItemHeight", 20), i("Indent", 6), *row_looks(), s("KindScroll", "KindVScroll"), i("ScrollWidth", 12),
        p("ScrollBorderMin", 1, 1), p("ScrollBorderMax", 1, 1)])
    kind("KindComboText", "Frame", [look("Normal", font="text", colour=TEXT), c("Disabled", GREY),
                                    s("HAlignment", "LEFT"), p("BorderMin", 6, 0), p("BorderMax", 2, 0),
                                    i("Ellipsis", 1)])
    kind("KindComboButton", "Button", [look("Normal", "combo_button", "4 4 4 4"),
                                       look("NormalFocus", "combo_button_focus", "4 4 4 4"),
                                       look("Pressed", "combo_button_pressed", "4 4 4 4")])
    kind("KindTabHeader", "Grid", [
        pc("Normal", "tab_strip", "1 1 1 1"), i("ItemHeight", 22),
        look("ItemNormal", "tab", "5 5 5 1", "text", MUTED),
        look("ItemHighlight", "tab_highlighted", "5 5 5 1", "text", TEXT),
        look("ItemSelection", "tab_selected", "5 5 5 1", "bold", ACCENT),
        look("ItemSelectionHighlight", "tab_selected", "5 5 5 1", "bold", ACCENT)])
    kind("KindTabLeft", "Button", [look("Normal", "tab_left", "1 1 1 1"), look("Pressed", "tab_left_pressed", "1 1 1 1")])
    kind("KindTabRight", "Button",
         [look("Normal", "tab_right", "1 1 1 1"), look("Pressed", "tab_right_pressed", "1 1 1 1")])
    for name, vertical, lo, hi, thumb in (("KindVScroll", 1, "KindScrollUp", "KindScrollDown", "KindScrollThumbV"),
                                          ("KindHScroll", 0, "KindScrollLeft", "KindScrollRight", "KindScrollThumbH")):
        kind(name, "ScrollBar", [i("Vertical", vertical), pc("Background", "scroll_track", "4 4 4 4"),
                                 i("MinButtonSize", 12), i("MaxButtonSize", 12), s("KindMin", lo), s("KindMax", hi),
                                 s("KindSpace", "KindScrollPage"), s("KindTrack", thumb)])
    for name, art in (("KindScrollUp", "scroll_up"), ("KindScrollDown", "scroll_down"),
                      ("KindScrollLeft", "scroll_left"), ("KindScrollRight", "scroll_right")):
        kind(name, "Button", [look("Normal", art, "4 4 4 4"), look("Pressed", art + "_pressed", "4 4 4 4")])
    w("  <!-- The page areas show the groove behind them. -->")
    kind("KindScrollPage", "Button", [])
    kind("KindScrollThumbV", "Button", [look("Normal", "scroll_thumb_v", "3 8 3 8"),
                                        look("Pressed", "scroll_thumb_v_pressed", "3 8 3 8")])
    kind("KindScrollThumbH", "Button", [look("Normal", "scroll_thumb_h", "8 3 8 3"),
                                        look("Pressed", "scroll_thumb_h_pressed", "8 3 8 3")])


if __name__ == "__main__":
    main(sys.argv[1])
    sys.stdout.write("\n".join(out).rstrip() + "\n")
