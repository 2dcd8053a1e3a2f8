# qnubak.exe under Wine on the fixtures: a file created from a manifest, then
# verified, described, extracted and compared; a password container made and
# opened again. Binary standard input and output, and a file name beyond
# ASCII, are what only the Windows build can get wrong.
#   cmake -DQNUBAK=... -DEMULATOR=wine -DFIXTURES=... -DWORK=... -P run_exe.cmake
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
set(bak "${WORK}/récupération.BAK")

# Runs qnubak with the arguments after the expected exit status; leaves the
# standard output in `out`. The streams go to files, never to pipes: a
# wineserver started by the call would hold a pipe open for seconds after it.
function(qnubak expected)
    cmake_parse_arguments(RUN "" "INPUT;OUTPUT" "" ${ARGN})
    set(redirect ERROR_FILE "${WORK}/stderr.txt")
    if(RUN_INPUT)
        list(APPEND redirect INPUT_FILE "${RUN_INPUT}")
    endif()
    set(output "${WORK}/stdout.txt")
    if(RUN_OUTPUT)
        set(output "${RUN_OUTPUT}")
    endif()
    execute_process(COMMAND ${EMULATOR} "${QNUBAK}" ${RUN_UNPARSED_ARGUMENTS}
        RESULT_VARIABLE status OUTPUT_FILE "${output}" ${redirect})
    file(READ "${output}" stdout)
    file(READ "${WORK}/stderr.txt" stderr)
    if(NOT status STREQUAL "${expected}")
        message(FATAL_ERROR "qnubak ${RUN_UNPARSED_ARGUMENTS}: exit ${status}, expected ${expected}\n${stdout}\n${stderr}")
    endif()
    set(out "${stdout}" PARENT_SCOPE)
endfunction()

function(expect_same_file a b)
    file(SHA256 "${a}" ha)
    file(SHA256 "${b}" hb)
    if(NOT ha STREQUAL hb)
        message(FATAL_ERROR "${a} and ${b} differ")
    endif()
endfunction()

function(expect_in text pattern)
    string(FIND "${text}" "${pattern}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "expected \"${pattern}\" in:\n${text}")
    endif()
endfunction()

qnubak(0 create "${FIXTURES}/manifest.json" -o "${bak}")
qnubak(0 verify "${bak}")
expect_in("${out}" ": ok (version 2, 3 blocks)\n")
qnubak(0 info --json "${bak}")
expect_in("${out}" "\"ok\": true")
expect_in("${out}" "\"name\": \"Web Contents\"")

qnubak(0 extract "${bak}" --index 0 OUTPUT "${WORK}/logo.out")
expect_same_file("${WORK}/logo.out" "${FIXTURES}/logo.zkf")
# The null device as the output is written through: no file takes its name,
# no temporary file is left beside it.
qnubak(0 extract "${bak}" --index 0 -o NUL)
file(GLOB left "${CMAKE_CURRENT_BINARY_DIR}/[Nn][Uu][Ll]*" "${CMAKE_CURRENT_BINARY_DIR}/~qnu*")
if(left)
    message(FATAL_ERROR "-o NUL left ${left}")
endif()
qnubak(0 extract "${bak}" --kind 4 --json)
expect_in("${out}" "{\n  \"Setting\": {\n    \"NwDevInfo\": {\n      \"PasswordAuth\": \"Enable\"")

# A block of many MiB goes to standard output read on several threads, in
# order: numbered 10-byte records, repeated with a period that divides no
# chunk the readers take.
set(records "")
foreach(i RANGE 1 5000)
    string(SUBSTRING "${i}         " 0 10 record)
    string(APPEND records "${record}")
endforeach()
string(REPEAT "${records}" 420 big)
file(WRITE "${WORK}/big.bin" "${big}")
file(WRITE "${WORK}/big.json" "{\"model\": \"QN-P40VI\", \"blocks\": [{\"kind\": 5, \"subId\": 2, \"file\": \"big.bin\"}]}")
qnubak(0 create "${WORK}/big.json" -o "${WORK}/big.BAK")
qnubak(0 extract "${WORK}/big.BAK" --index 0 OUTPUT "${WORK}/big.out")
expect_same_file("${WORK}/big.out" "${WORK}/big.bin")

qnubak(0 password encrypt --pass-phrase-file "${FIXTURES}/pass_phrase.txt"
    INPUT "${FIXTURES}/logo.zkf" OUTPUT "${WORK}/container.txt")
qnubak(0 password decrypt --pass-phrase-file "${FIXTURES}/pass_phrase.txt"
    INPUT "${WORK}/container.txt" OUTPUT "${WORK}/plain.out")
expect_same_file("${WORK}/plain.out" "${FIXTURES}/logo.zkf")

qnubak(0 diff "${bak}" "${bak}")
expect_in("${out}" "The contents are the same.\n")
qnubak(0 suits "${bak}" --model "QN-P40VII")
qnubak(1 suits "${bak}" --model "QN-P20")
qnubak(1 extract "${bak}" --kind 3)
qnubak(2 verify "${WORK}/missing.BAK")
qnubak(2 extract "${bak}")
