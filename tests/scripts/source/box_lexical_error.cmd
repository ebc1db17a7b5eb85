/Korvex3ExecuteScript {script}
