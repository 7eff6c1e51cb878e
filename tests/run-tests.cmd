@echo off
rem Runs the Pimbrel tests of this folder: starts RunTests.exe beside this file, which runs every
rem test program here, each with a time limit, and writes one report to send back. Arguments go to
rem it: run-tests.cmd [--time-limit SECONDS] [--run-anyway] [REPORT.txt]. The report is named
rem relative to the folder you type this in. Leave the mouse and keyboard alone until it ends: the
rem tests put windows in front and read the screen's pixels.
rem Delayed expansion, where the registry turns it on for every cmd, would eat each "!" of the
rem folder and of the arguments; this file's own folder is found by the command extensions,
rem which it may turn off too.
setlocal EnableExtensions DisableDelayedExpansion
rem Double-clicked, this file runs alone in a cmd of its own ("cmd.exe /c ...run-tests.cmd"), in a
rem console that closes when it ends: RunTests.exe, told so, then waits for a key when no other
rem program shares the console. The line is read with delayed expansion, which takes it whole
rem whatever it holds. The cmd of Wine 8.0 and 10.0 has no cmdcmdline: there it never waits.
setlocal EnableDelayedExpansion
set "double="
set "line=!cmdcmdline!"
if defined line if /i not "!line:run-tests.cmd=!"=="!line!" if /i not "!line: /c =!"=="!line!" set "double=1"
endlocal & set "PIMBREL_SCRIPT_CONSOLE=%double%"
rem Started from inside the zip, Explorer unpacks this file alone into a temporary folder.
if not exist "%~dp0RunTests.exe" goto unpacked
"%~dp0RunTests.exe" %*
exit /b %errorlevel%

:unpacked
echo RunTests.exe is not beside run-tests.cmd. Unpack the whole zip into a folder first
echo (in Explorer: right-click it, Extract All...), then run run-tests.cmd there.
if defined PIMBREL_SCRIPT_CONSOLE (
  echo.
  echo Press a key to close this window.
  pause >nul
)
exit /b 100
