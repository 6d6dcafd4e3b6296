# Runs the editor under xvfb-run on a home and registry of its own, checks its maximised window at
# a pixel of each pane and of the scroll bar through an X grab (OrvaneXGrab), then closes it as a
# window manager does; the run must end with 0.
# -DGRAB=<OrvaneXGrab> -DEDITOR=<orvane-montrix> -DXVFB_RUN=<xvfb-run> -DFOLDER=<scratch folder>
file(REMOVE_RECURSE ${FOLDER})
file(MAKE_DIRECTORY ${FOLDER}/home ${FOLDER}/temp)
set(ENV{HOME} ${FOLDER}/home)
set(ENV{XDG_CONFIG_HOME} ${FOLDER}/home/.config)
set(ENV{XDG_DATA_HOME} ${FOLDER}/home/.local/share)
set(ENV{TMPDIR} ${FOLDER}/temp)
set(ENV{ORVANE_REGISTRY} ${FOLDER}/registry.sqlite)
set(ENV{ORVANE_SESSION} editor-display-${FOLDER})
unset(ENV{ORVANE_HEADLESS})
# Colours of the dark theme: the library's tab strip (skin 26/27) and media page (37), the canvas's
# display area (the project's black background), the edit pane's track area below the rows (51), the scroll bar's channel, and the
# frame's background left of the bar (separator, 24).
execute_process(COMMAND ${XVFB_RUN} -a -s "-screen 0 1280x1024x24" ${GRAB} --title "Orvane Montrix 3" --png ${FOLDER}/editor.png
                        --fullscreen --expect library:100,300:28353E:3 --expect media:300,200:172027:3 --expect canvas:800,300:000000:3
                        --expect edit:640,-100:0F1419:3 --expect scroll:640,-8:2C373F:12 --expect corner:50,-8:0C131B:3
                        -- ${EDITOR}
                RESULT_VARIABLE _rc OUTPUT_VARIABLE _out ERROR_VARIABLE _err)
message(STATUS "${_out}${_err}")
if(NOT _rc EQUAL 0)
  message(FATAL_ERROR "the editor on a display failed (${_rc})")
endif()
file(REMOVE_RECURSE ${FOLDER})
