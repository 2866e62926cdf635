A watch file: only the recorded commands are played back.
|> first command <|
QEX MESSAGE - some output of the session
|>> a menu pick <<|
|><|
|>* 10.5 20 *<|
|> copy 'a;b' c <|
|> two;pieces <|
|> last <|
