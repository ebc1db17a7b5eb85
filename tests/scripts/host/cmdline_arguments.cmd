/ErrorStdOut /Korvex3ExecuteScript {script} x "y z"
