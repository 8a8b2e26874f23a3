# Cash in/out slip (внесение / изъятие), 80 mm paper, 48 characters a line.
page width=80 margin=4 chars=48

band page_header
text MemoOrg row=0 align=center bold=yes "[org]"
text MemoType row=1 align=center bold=yes "[type] денежных средств № [number]"
line row=2 style=dashed
text MemoDtL row=3 w=14 "Дата:"
text MemoDt row=3 x=14 "[dt]"
text MemoKindL row=4 w=14 "Основание:"
text MemoKind row=4 x=14 "[type_in_out]"
text MemoEmpL row=5 w=14 "Сотрудник:"
text MemoEmp row=5 x=14 "[employee]"
text MemoClientL row=6 w=14 "Контрагент:"
text MemoClient row=6 x=14 "[client]"

band footer
line row=0
text MemoValueL row=1 w=24 bold=yes "Сумма:"
text MemoValue row=1 x=24 w=24 align=right bold=yes "[value:money]"
text MemoCommentL row=2 w=14 "Комментарий:"
text MemoComment row=2 x=14 "[comment]"
text MemoSign row=4 "Подпись: ____________________"
