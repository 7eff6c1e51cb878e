@echo off
rem Runs every test program of this folder, one after the other, and writes what each printed and
rem whether it passed into one report: Pimbrel-test-report.txt beside this file, or the file named
rem as the first argument. Nothing needs installing: the tests start the stand-in CAD application
rem and Pimbrel.exe from this folder. Leave the mouse and keyboard alone until it ends: the tests
rem put windows in front and read the screen's pixels.
setlocal EnableExtensions
cd /d "%~dp0"
set "report=%~dp0Pimbrel-test-report.txt"
if not "%~1"=="" set "report=%~f1"
set passed=0
set total=0

echo Pimbrel tests, started %date% %time%> "%report%"
if not exist "%report%" goto cannot_write
echo Writing the report to %report%
ver>> "%report%"
rem The display, its monitors and their DPI as the monitor sees them: PimbrelReport.exe's report,
rem taken with no CAD program running.
echo.>> "%report%"
echo ===== the display: PimbrelReport.exe =====>> "%report%"
set "display=%TEMP%\Pimbrel-test-display.txt"
PimbrelReport.exe "%display%" > "%TEMP%\Pimbrel-test-PimbrelReport.txt" 2>&1
rem What it prints on success is where it wrote the files, in the temporary folder.
if errorlevel 1 type "%TEMP%\Pimbrel-test-PimbrelReport.txt">> "%report%"
type "%display%">> "%report%"
del "%display%" "%TEMP%\Pimbrel-test-PimbrelReport.txt" 2>nul

set tests=host_test monitor_test reliability_test widgets_test resources_test example_test
set tests=%tests% report_test
for %%t in (%tests%) do call :run %%t

echo.>> "%report%"
echo %passed% of %total% test programs passed>> "%report%"
echo %passed% of %total% test programs passed. Please send %report%
if %passed%==%total% exit /b 0
exit /b 1

:cannot_write
echo Cannot write the report to %report%: name a file in a folder you may write to, as in
echo   run-tests.cmd %%USERPROFILE%%\Desktop\Pimbrel-test-report.txt
exit /b 2

rem Runs the test program %1 and adds its output and result to the report.
:run
echo %1 ...
echo.>> "%report%"
echo ===== %1, started %time% =====>> "%report%"
rem A program that cannot start, or whose output cannot be written, leaves the error level as it
rem was: so it is set to fail first. Each program writes to a file of its own, copied into the
rem report after: a process that the system starts on the way (Wine starts some) may inherit the
rem handle and keep it open.
set "output=%TEMP%\Pimbrel-test-%1.txt"
cmd /c exit 255
%1.exe > "%output%" 2>&1
set code=%errorlevel%
type "%output%">> "%report%"
del "%output%" 2>nul
set /a total+=1
if %code%==0 (
    set /a passed+=1
    echo ===== %1: passed, ended %time% =====>> "%report%"
    echo %1 passed
) else (
    echo ===== %1: FAILED, exit code %code%, ended %time% =====>> "%report%"
    echo %1 FAILED, exit code %code%
)
exit /b 0
