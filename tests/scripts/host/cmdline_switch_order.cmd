/Korvex3ExecuteScript {script} /ErrorStdOut
