# Test slip of "Тест печати" in the local settings, 80 mm paper, 48 characters a line: the
# workplace, the printer, the time, Russian and Kazakh letters and a barcode, as real documents carry.
page width=80 margin=4 chars=48

band page_header
text MemoTitle row=0 align=center bold=yes size=1.5 "Тест печати"
line row=1 style=dashed
text MemoPlaceL row=2 w=16 "Рабочее место:"
text MemoPlace row=2 x=16 "[workplace]"
text MemoPrinterL row=3 w=16 "Принтер:"
text MemoPrinter row=3 x=16 "[printer]"
text MemoDtL row=4 w=16 "Дата:"
text MemoDt row=4 x=16 "[dt]"
line row=5 style=dashed
text MemoRu row=6 "Съешь же ещё этих мягких французских булок"
text MemoKz row=7 "Қазақ тілі: ә ғ қ ң ө ұ ү һ і"

band page_footer
barcode BarCode row=0 x=9 w=30 h=4 type=ean13 "4870000000012"
