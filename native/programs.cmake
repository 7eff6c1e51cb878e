# Every program of the native build, included twice: by native/CMakeLists.txt, whose helpers build
# them, and by the main build, whose helpers of the same names run each as a ctest entry.
pimbrel_native_test(scripting_test SOURCES native/ScriptingTest.cpp)
pimbrel_native_test(ready_simulation_test SOURCES native/ReadySimulationTest.cpp)
pimbrel_native_test(record_bytes_test SOURCES native/RecordBytesTest.cpp app/RecordBytes.cpp)
pimbrel_native_fuzz(record_bytes_fuzz SOURCES native/RecordBytesFuzz.cpp app/RecordBytes.cpp
    CORPUS native/corpus/record-bytes SECONDS 10)
