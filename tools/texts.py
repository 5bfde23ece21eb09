"""English texts and script constants of the data set, for make_properties.py."""

SET_TITLES = {
    # set key: (display name, short caption for the bonus list)
    "introduction": ("First Steps", "First Steps"),
    "garden": ("The Garden", "Garden"),
    "farmyard": ("The Farmyard", "Farmyard"),
    "kitchen": ("The Kitchen", "Kitchen"),
    "harbour": ("The Harbour", "Harbour"),
    "carnival": ("The Carnival", "Carnival"),
    "observatory": ("The Observatory", "Observatory"),
    "sketchbook": ("The Sketchbook", "Sketchbook"),
    "toybox": ("The Toy Box", "Toy Box"),
    "wildlife": ("Into the Wild", "Wildlife"),
    "wonders": ("Wonders of the World", "Wonders"),
    "attic": ("The Attic", "Attic"),
}

SCREEN_TEXTS = [
    ("paused", "Paused"),
    ("options_title", "Options"),
    ("disable_tips", "Skip puzzle tips"),
    ("custom_cursors", "Custom cursors"),
    ("toggle_mode", "One-button play"),
    ("toggle_numbers", "Show stroke length"),
    ("full_screen", "Full screen"),
    ("stretch_screen", "Stretch to fit"),
    ("choose_title", "Who is playing?"),
    ("no_name", "- empty -"),
    ("enter_your_name", "Enter your name"),
    # counted texts: the plain key holds the plural form; "_hour" and
    # "_minute" are the forms for exactly one (every form takes hours, minutes)
    ("credits_time", "You have played for %d hours and %d minutes."),
    ("credits_time_hour", "You have played for %d hour and %d minutes."),
    ("credits_time_minute", "You have played for %d hours and %d minute."),
    ("credits_time_hour_minute", "You have played for %d hour and %d minute."),
    ("intro_letter_start", "Dear %s,[br]I am leaving my museum in your care. Its halls stand all over the "
                           "island, from the farmyard to the observatory, and every picture in them was "
                           "hidden by a puzzle. Only you, %s, can bring them back."),
    ("intro_letter_end", "Good luck, %s. The farmyard is waiting."),
    ("final_letter_start", "Dear %s,[br]Every hall of the museum, all over the island, is open again and "
                           "every picture is back on its wall."),
    ("final_letter_end", "Thank you for playing Tilvora 6."),
    ("unbeaten_puzzle_name", "? ? ?"),
    ("puzzle_time", "%d:%02d"),
    ("puzzle_left_click", "Left click"),
    ("puzzle_right_click", "Right click"),
    ("hints_title", "Hints"),
    ("mistakes_title", "Mistakes"),
    ("map_unknown_set", "Not yet open"),
    ("exhibit_name_unbeaten", "Unsolved picture"),
    ("exhibit_time_unbeaten", "Best time: none"),
    ("exhibit_time", "Best time: %d:%02d"),
    ("bonus_set_info", "%s: %d of %d pictures solved"),
    ("bonus_set_locked_plural", "Opens after %d more halls of the museum."),
    ("bonus_set_locked_singular", "Opens after one more hall of the museum."),
    ("complete_time", "Time: %d:%02d"),
    ("complete_mistakes", "Mistakes: %d"),
    ("complete_hints", "Hints used: %d"),
    ("button_menu", "Menu"),
    ("button_cancel", "Cancel"),
    ("button_quit", "Quit"),
    ("button_delete", "Delete"),
    ("button_desk", "Bonus List"),
    ("button_museum", "Puzzle List"),
    ("button_yes", "Yes"),
    ("button_no", "No"),
    ("button_close", "Close"),
    ("button_ok", "OK"),
    ("button_play", "Play"),
    ("play_game_btn", "Play"),
    ("mark_tool_btn", "Mark"),
    ("tile_tool_btn", "Reveal"),
    ("profile_btn", "Player"),
    ("profile_ok_btn", "OK"),
    ("enter_name_btn", "OK"),
]

NOTICES = [
    # name: (title, text); stored as name_title and name_text
    ("mistake_intro", "A mistake",
     "That cell was not what you thought. Every mistake uses up one chance; "
     "when they are all gone the puzzle starts over."),
    ("hint_intro", "A hint is ready",
     "Correct tiles charge the hint icons. Click a full icon and it uncovers tiles for you."),
    ("unlocked_bonus", "Bonus puzzles",
     "A new collection of bonus puzzles is open. Find it under Bonus List in the main menu."),
    ("completed_bonus", "All bonus puzzles solved",
     "You have solved every bonus puzzle. Well done!"),
    ("incorrect_tile", "Not that one",
     "That stroke covers a cell the lesson asks you to treat the other way. Try again."),
    ("blank_tile", "Stay on the flashing cells",
     "For now, only stroke over the flashing cells."),
    ("no_windowed_mode", "Full screen only",
     "This screen cannot show the game in a window."),
    ("return_to_menu", "Leave the puzzle?",
     "Your progress on this puzzle will be lost. Return to the main menu?"),
    ("quit", "Quit", "Do you really want to quit?"),
    ("delete", "Delete player", "Delete %s and all of this player's progress?"),
    ("return_to_desk", "Leave the puzzle?",
     "Your progress on this puzzle will be lost. Return to the bonus list?"),
    ("return_to_museum", "Leave the puzzle?",
     "Your progress on this puzzle will be lost. Return to the puzzle list?"),
    ("confirm_tutorial", "First steps",
     "Would you like to learn how to play with a few small puzzles?[br]Choose No to skip them."),
]


def constant_groups(layout):
    """[(comment, [(name, value)])] in file order."""
    return [
        ("engine", [
            ("logging", "0"), ("short_log_lines", "0"), ("justification", "0"),
            ("dialog_fade_time", "25"), ("opacity_threshold", "64"),
        ]),
        ("board: clue panels and highlight of the current row and column", [
            ("max_number_count", str(layout["grid_numbers"]["max_number_count"])),
            ("highlight_color_red", "255"), ("highlight_color_green", "236"),
            ("highlight_color_blue", "150"), ("highlight_color_alpha", "56"),
        ]),
        ("play rules, hints, picture reveal and the failed board's shake", [
            ("max_hints", "3"), ("starting_hints", "1"), ("puzzles_without_hints", "2"),
            ("max_trails_count", "12"), ("shades", str(layout["art_tiles"]["shades"])),
            ("art_reveal_speed", "30"), ("art_reveal_delay", "30"),
            ("explosion_grid_speed_horiz", "14.0"), ("explosion_grid_speed_vert", "10.0"),
            ("explosion_grid_spring_horiz", "0.12"), ("explosion_grid_spring_vert", "0.12"),
            ("explosion_grid_dampening", "0.9"),
        ]),
        ("play HUD, relative to the top-left of the 270 x 768 notepad", [
            ("exhibit_text_x", "135"), ("exhibit_text_y", "24"),
            ("puzzle_text_x", "135"), ("puzzle_text_y", "62"),
            ("timer_text_x", "135"), ("timer_text_y", "92"),
            ("hint_meter_x", "15"), ("hint_meter_y", "130"),
            ("mistake_meter_x", "15"), ("mistake_meter_y", "262"),
            ("left_click_x", "75"), ("left_click_y", "478"),
            ("right_click_x", "195"), ("right_click_y", "478"),
            ("left_click_text_x", "195"), ("left_click_text_y", "566"),
            ("right_click_text_x", "75"), ("right_click_text_y", "566"),
            ("puzzle_options_button_x_offset", "0"), ("puzzle_options_button_y_offset", "620"),
            ("puzzle_menu_button_x_offset", "0"), ("puzzle_menu_button_y_offset", "690"),
        ]),
        ("puzzle selection: set picture and preview panel (440 x 330 each), icon buttons (56 x 56)", [
            ("set_preview_x", "40"), ("set_preview_y", "60"),
            ("puzzle_preview_left", "544"), ("puzzle_preview_top", "60"),
            ("puzzle_preview_name_y", "24"), ("puzzle_preview_time_y", "292"),
            ("puzzle_icon_left", "232"), ("puzzle_icon_top", "440"),
            ("puzzle_icon_spacing_x", "72"), ("puzzle_icon_spacing_y", "72"),
            ("puzzle_icon_row_count", "8"),
        ]),
        ("progression through the introductory set and the bonus sets", [
            ("tutorials", "3"), ("puzzles_without_shovel", "2"), ("puzzles_with_journal", "3"),
            ("max_intro_set", "2"), ("max_intro_puzzle", "1"), ("sets_before_extra_puzzles", "3"),
        ]),
        ("front end", [
            ("dialog_title_y", "40"), ("player_select_text_y", "110"),
            ("profile_buttons_top", "160"), ("profile_buttons_spacing", "52"),
            ("enter_name_highlight_red", "90"), ("enter_name_highlight_green", "140"),
            ("enter_name_highlight_blue", "230"),
        ]),
    ]


# The texts of the map, the puzzle selection, the level end screens, the
# level intros and the tutorials: (key, text).
SELECT_TEXTS = [
    ("button_retry", "Try again"),
    ("button_next", "Next"),
    ("button_map", "Map"),
    ("map_title", "The Museum Island"),
    ("map_choose", "Choose a hall to visit"),
    ("map_new_hall", "A new hall is open!"),
    ("loading_hall", "Opening the hall..."),
    ("select_choose", "Choose a picture"),
    ("select_hall_complete", "Every picture of this hall is back!"),
    ("star_complete_label", "Solved"),
    ("star_hint_label", "No hints"),
    ("star_mistake_label", "No mistakes"),
    ("bonus_title", "Bonus Puzzles"),
    ("bonus_choose", "Pick a collection"),
    ("level_complete_title", "Picture solved!"),
    ("level_complete_extra_title", "Bonus picture solved!"),
    ("level_complete_first_title", "Well done!"),
    ("level_complete_new_star", "New star!"),
    ("level_complete_first_note", "A picture is back on the wall. Each solved puzzle brings one home."),
    ("level_fail_title", "Out of chances"),
    ("level_fail_text", "Too many mistakes this time. The picture is still waiting for you."),
    ("level_fail_tip", "Tip: when you are not sure about a cell, leave it for later. "
                       "Every line can be worked out from the numbers."),
    ("intro_title", "A tip before you start"),
]

# Level intros: (set number, puzzle number) counted from 1 -> the tip shown
# before that puzzle. Keys "intro_<s>_<p>_text".
INTRO_TIPS = [
    ((1, 1), "Each number tells you how many tiles lie in a row next to each other in that line. "
             "A 5 on a board five cells wide fills the whole line."),
    ((1, 2), "Look for the biggest numbers first: they leave the least room and tell you the most."),
    ((1, 3), "Now you have two tools. Mark the cells you know are empty, so you never reveal them by mistake."),
    ((1, 4), "When a line's tiles are all found, mark the rest of it: those cells must be empty."),
    ((1, 5), "Two numbers in a line mean two groups of tiles, with at least one empty cell between them."),
    ((1, 6), "Work back and forth: what a row tells you often unlocks a column, and the other way round."),
    ((1, 7), "Numbers change colour when their line is done. A quick look shows you which lines still need work."),
    ((1, 8), "Stuck? Correct tiles charge the hint icons. A full icon uncovers some tiles for you."),
    ((1, 9), "Each mistake uses up one chance. Take your time: there is no hurry on the clock."),
    ((1, 10), "The last small puzzle! Next come the halls of the museum, with bigger boards."),
    ((2, 1), "Bigger boards work just the same. Start with the lines whose numbers add up to almost the full width."),
    ((2, 2), "Numbers of 6 or more on a 10-wide line always overlap in the middle: reveal that part first."),
    ((2, 3), "A line with no tiles at all is opened for you at the start."),
    ((2, 4), "Use the edges: a tile touching the border must belong to the line's first or last group."),
    ((2, 5), "Drag long strokes: one stroke can reveal or mark a whole stretch of a line."),
    ((2, 6), "When a group is complete, the cells at both of its ends must be empty."),
    ((2, 7), "If a gap is too small for any group of the line, it must be empty."),
    ((2, 8), "Right click, or the middle button, marks cells even while the reveal tool is chosen."),
    ((2, 9), "Count carefully on long lines. Show stroke length, in the options, counts the cells of a stroke for you."),
    ((2, 10), "Save your hints for when you are truly stuck: each one uncovers several tiles."),
    ((2, 11), "Sometimes a single cell decides a whole line. Look where the groups could not fit."),
    ((2, 12), "Solved pictures without mistakes or hints earn extra stars on the puzzle list."),
    ((2, 13), "Think of each group sliding from the left edge to the right: the cells it always covers are tiles."),
    ((2, 14), "Mark empty cells freely: a wrong mark counts as a mistake, but a right one saves you later."),
    ((2, 15), "The last picture of the farmyard! The garden opens when this one is solved."),
    ((3, 1), "You know everything you need now. You can switch these tips off with the box below."),
]

# Tutorial pop-ups: key -> text.
TUTORIAL_TEXTS = [
    ("tutorial_1_1", "Welcome! Under this grid hides a little picture. The numbers beside each row "
                     "and above each column count its tiles."),
    ("tutorial_1_2", "This row shows a 5, and the board is five cells wide: every cell of the row is a tile. "
                     "Hold the left button and drag along the flashing row."),
    ("tutorial_1_3", "Well done! The middle column shows a 5 too. Drag down the flashing column."),
    ("tutorial_1_4", "Column four shows a 4. Wherever its four tiles sit in five cells, they cover the "
                     "middle three. Reveal the two flashing cells."),
    ("tutorial_1_5", "You have the idea. Finish the picture on your own!"),
    ("tutorial_2_1", "Three rows show a 5. Reveal all three full rows now."),
    ("tutorial_2_2", "The middle column shows a 5 too: reveal the rest of it."),
    ("tutorial_2_3", "Row three shows a 3, and its middle tile is found. The rest is up to you. "
                     "Every mistake uses up a chance, shown on the notepad."),
    ("tutorial_3_1", "Now you also have a marking tool. Marks show cells that are empty. "
                     "Reveal the three full columns first."),
    ("tutorial_3_2", "Row one shows a 3, and its three tiles are found, so its other cells are empty. "
                     "Mark them: drag with the right button (in one-button play, pick the mark tool first)."),
    ("tutorial_3_3", "Row five is the same: mark its two empty cells."),
    ("tutorial_3_4", "Great. Correct tiles charge the hint icons on the notepad; "
                     "when one is full, click it to uncover tiles. Finish the picture!"),
]

# The texts of the main menu, the tips, the credits and the story letters:
# (key, text). Tips and credit pages are numbered from 1; each has a title
# and a text.
FRONT_TEXTS = [
    ("main_play", "Play"),
    ("main_bonus", "Bonus Puzzles"),
    ("main_tips", "How to Play"),
    ("main_options", "Options"),
    ("main_credits", "Credits"),
    ("main_quit", "Quit"),
    ("main_player", "Playing as [player]"),
    ("main_player_link", "Change player"),
    ("main_bonus_locked", "Bonus puzzles open as the museum's halls are completed."),
    ("main_menu_btn", "Menu"),
    ("main_play_btn", "Play"),
    ("main_link_btn", "Change player"),
    ("page_next_btn", "Next"),
    ("page_back_btn", "Back"),
    ("tips_title", "How to Play"),
    ("tips_page", "Tip %d of 8"),
    ("tips_1_title", "The numbers"),
    ("tips_1_text", "The numbers beside each row and above each column tell you how many tiles lie "
                    "together in that line, in order. 3 1 means three tiles side by side, then at least "
                    "one empty cell, then a single tile."),
    ("tips_2_title", "Revealing tiles"),
    ("tips_2_text", "Hold the left mouse button and drag along a row or a column to reveal tiles. "
                    "Nothing changes until you let go, so you can still move back."),
    ("tips_3_title", "Marking empty cells"),
    ("tips_3_text", "Drag with the right mouse button to mark cells that must stay empty. Marks cost "
                    "nothing and keep you from revealing those cells by mistake."),
    ("tips_4_title", "Mistakes"),
    ("tips_4_text", "Revealing an empty cell or marking a tile is a mistake. When the mistake meter "
                    "is full, the puzzle is lost and you can try it again."),
    ("tips_5_title", "Hints"),
    ("tips_5_text", "Every correct tile charges the hint icons. Click a full icon and it uncovers a "
                    "few tiles for you."),
    ("tips_6_title", "Big numbers first"),
    ("tips_6_text", "Start with the biggest numbers. In a line of 10 cells, a 7 always covers the "
                    "four cells in the middle, wherever the group begins."),
    ("tips_7_title", "One-button play"),
    ("tips_7_text", "In Options you can choose one-button play: the left button then uses the tool "
                    "you picked, and the right button or the space bar switches tools."),
    ("tips_8_title", "Your records"),
    ("tips_8_text", "Every picture remembers your best time, and whether you solved it without "
                    "hints and without mistakes. Can you earn all three stars?"),
    ("credits_title", "Credits"),
    ("credits_version", "Version %s"),
    ("credits_1_title", "Tilvora 6"),
    ("credits_1_text", "A picture logic journey[br]made by Brimko"),
    ("credits_2_title", "Made for this game"),
    ("credits_2_text", "The puzzles, the program, the pictures, the sounds and the music of Tilvora 6 "
                       "were made for this game. Every sound and every tune is synthesised; no "
                       "recording is used."),
    ("credits_3_title", "Pictures"),
    ("credits_3_text", "Most puzzle pictures and the subjects of the set pictures come from Noto Color "
                       "Emoji (Debian package fonts-noto-color-emoji), Copyright 2013-2017 Google Inc., "
                       "Apache License 2.0; the font itself is under the SIL Open Font License 1.1."),
    ("credits_4_title", "Fonts"),
    ("credits_4_text", "DejaVu Sans (fonts-dejavu-core): Copyright (c) 2003 Bitstream, Inc., DejaVu "
                       "changes in the public domain, Bitstream Vera Fonts licence.[br]Liberation Sans "
                       "(fonts-liberation2): Copyright (c) 2010 Google Corporation, Copyright (c) 2012 "
                       "Red Hat, Inc., SIL Open Font License 1.1."),
    ("credits_5_title", "Built with"),
    ("credits_5_text", "SDL2, FreeType, fontconfig, libpng, libjpeg, zlib, libogg and libvorbis, "
                       "mpg123 and libopenmpt. The sound files were encoded with vorbis-tools. Thank "
                       "you to everyone who makes them."),
    ("credits_6_title", "Thank you"),
    ("credits_6_text", "Thank you for playing Tilvora 6!"),
    ("story_intro_title", "A letter for you"),
    ("story_final_title", "A last letter"),
    ("story_signature", "The old keeper of the museum"),
    ("story_intro_ok", "Let's begin"),
    ("story_final_ok", "Continue"),
]
